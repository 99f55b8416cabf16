// A gallery whose listing through the site's API fails: an expired key renewed once, and every
// other failure falling back to the gallery's pages.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Runs a download job against a fake API and a test page server, then compares the API calls, the
// log and the saved files with what is expected. Both tests use an album of 54 photos whose page
// shows 25, so the number of files saved tells which way the job went: 54 through the API, 25
// through the pages. The fallback test runs once for each row of its data function, which Qt Test
// finds by the _data suffix.
class TestListingFallback : public ListingTestCase
{
    Q_OBJECT

private slots:
    void expiredKeyIsRenewedOnce();
    void failureFallsBackToThePages_data();
    void failureFallsBackToThePages();
};

void TestListingFallback::expiredKeyIsRenewedOnce()
{
    const QString album = AlbumOgUrl;
    const QList<SitePhoto> photos = makePhotos(54);
    const QString fresh = u"fedcba9876543210fedcba9876543210"_s;
    serveAlbumPage(album + u'/', album, photos, 25);
    m_api->setListing(AlbumMethod, AlbumId, photos);
    // The page served above still carries the old key, so the first call is bound to be refused.
    m_api->setKey(fresh);
    // The page changes only once the key is refused, so the new key can be had only by reading the
    // page again. The lambda holds references to this function's locals, so the job has to end
    // before they do.
    m_api->onKeyRefused([&] {
        m_server.serve('/' + album.toUtf8() + '/',
                       albumPage(host(), site(album), photos.mid(0, 25), 54, fresh));
    });

    FakeWindow window(site(album + u'/'), folder());
    runJob(window);
    QCOMPARE(m_api->calls().size(), 2);
    QCOMPARE(m_api->calls()[0].queryItemValue(u"api_key"_s), siteKey());
    QCOMPARE(m_api->calls()[1].queryItemValue(u"api_key"_s), fresh);
    QCOMPARE(requestsOf(album + u'/'), 2); // the first read, which is page 1, and one for the key
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    // Neither the refusal nor the second read of the page may put a line between these two.
    QCOMPARE(window.log().mid(0, 2), (QStringList{Reading, u"Listing photos 1 to 54 of 54"_s}));
    QCOMPARE(window.log().last(), Done);
}

void TestListingFallback::failureFallsBackToThePages_data()
{
    QTest::addColumn<QList<Route>>("answers"); // the API's answers, in turn
    QTest::addColumn<QString>("refusedKey");   // the key the API takes, when not the page's
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("waits");

    const auto http = [](int status) {
        return Route{status, "busy", {}, ReplyMode::Normal, 0, 429, {}};
    };
    // Status 200, so that only the text can make the answer unusable.
    const auto body = [](const QByteArray &text) {
        return Route{200, text, {}, ReplyMode::Normal, 0, 429, {}};
    };
    const Route unavailable = FakeApi::failure(105, u"Service currently unavailable"_s);
    QTest::newRow("HTTP 500") << QList<Route>{http(500)} << QString() << 1 << 0;
    QTest::newRow("not JSON") << QList<Route>{body("<html>Oops</html>")} << QString() << 1 << 0;
    QTest::newRow("stat fail, code 1")
        << QList<Route>{FakeApi::failure(1, u"Photoset not found"_s)} << QString() << 1 << 0;
    // With no answer queued, the key alone fails the call. The page read again still carries the
    // same key, so the second call ends the attempt, without a wait.
    QTest::newRow("the key refused before and after a fresh page")
        << QList<Route>() << u"ffffffffffffffffffffffffffffffff"_s << 2 << 0;
    // Six failures make the first call and one after each of five waits. With only five queued,
    // the sixth call would be answered from the full listing.
    QTest::newRow("code 105 after every wait")
        << QList<Route>(6, unavailable) << QString() << 6 << 5;
    QTest::newRow("HTTP 429 after every wait") << QList<Route>(6, http(429)) << QString() << 6 << 5;
    QTest::newRow("a photo member that is an object")
        << QList<Route>{body(
               R"({"photoset":{"photo":{"id":"1"},"page":1,"pages":1,"total":"54"},"stat":"ok"})")}
        << QString() << 1 << 0;
    // A listing that ends short of the page's count, without an error, is no whole listing.
    QTest::newRow("an empty list of a total of 0")
        << QList<Route>{body(
               R"({"photoset":{"photo":[],"page":1,"pages":1,"total":0},"stat":"ok"})")}
        << QString() << 1 << 0;
    QTest::newRow("no pages")
        << QList<Route>{body(
               R"({"photoset":{"photo":[],"page":1,"pages":0,"total":"54"},"stat":"ok"})")}
        << QString() << 1 << 0;
    // Neither entry counts: one has an id that is no number, the other only a file: address. The
    // total of 54 does not rescue the answer.
    QTest::newRow("entries none of which is usable")
        << QList<Route>{body(
               R"({"photoset":{"photo":[{"id":"x"},{"id":"7","url_o":"file:\/\/\/x"}],)"
               R"("page":1,"pages":1,"total":54},"stat":"ok"})")}
        << QString() << 1 << 0;
    QTest::newRow("a total that is no number")
        << QList<Route>{body(
               R"({"photos":{"photo":[],"page":1,"pages":1,"total":"many"},"stat":"ok"})")}
        << QString() << 1 << 0;
}

void TestListingFallback::failureFallsBackToThePages()
{
    QFETCH(QList<Route>, answers);
    QFETCH(QString, refusedKey);
    QFETCH(int, calls);
    QFETCH(int, waits);

    const QString album = AlbumOgUrl;
    const QList<SitePhoto> photos = makePhotos(54);
    serveAlbumPage(album + u'/', album, photos, 25);
    // The full listing stands behind the queued failures, so a job that called once too often
    // would save 54 photos and fail the row.
    m_api->setListing(AlbumMethod, AlbumId, photos);
    for (const Route &answer : answers)
        m_api->failNext(answer);
    if (!refusedKey.isEmpty())
        m_api->setKey(refusedKey);

    FakeWindow window(site(album + u'/'), folder());
    runJob(window);
    QCOMPARE(m_api->calls().size(), calls);
    QVERIFY(window.messages().isEmpty()); // the job goes on with what it has
    QCOMPARE(window.log().filter(u"Waiting"_s).size(), waits);
    QVERIFY(window.log().contains(u"Reading Flickr URL (page2)"_s));
    // Even an answer that parses must not be logged as a listing when it yields no photos.
    QVERIFY(window.log().filter(u"Listing"_s).isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 25)));
    QCOMPARE(window.log().mid(window.log().size() - 3),
             (QStringList{u"Found 25 of 54 photos."_s, siteLimitLine(25), Done}));
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestListingFallback)
#include "tst_ListingFallback.moc"
