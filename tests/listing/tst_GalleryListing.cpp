// Whole galleries on today's site: what a first page leaves out, listed through the site's API.
#include "DownloadJob.h"
#include "DownloadService.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "Retrieval.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Reading = u"Reading Flickr URL"_s;
const QString Done = u"Done"_s;
const QString AlbumId = u"72157720000000001"_s;
const QString AlbumMethod = u"flickr.photosets.getPhotos"_s;
constexpr std::chrono::milliseconds WaitSecond{2};

} // namespace

class TestGalleryListing : public ListingTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void galleryThroughTheApi_data();
    void galleryThroughTheApi();
    void albumOverSeveralApiPages();
    void listingEndsOnAPageWithNothingNew();
    void noApiCall_data();
    void noApiCall();
    void expiredKeyIsRenewedOnce();
    void failureFallsBackToThePages_data();
    void failureFallsBackToThePages();
    void originalFirstAtEqualSize();
    void stopEndsTheListing();

private:
    // Serves the photos at their sizes and a first page (at path, repeated as its page 2)
    // listing the first pageCount of them.
    void serveGallery(const QString &path, const QString &ogUrl, const QList<SitePhoto> &photos,
                      int pageCount, const QString &key = siteKey());
    void run(FakeWindow &window, std::chrono::milliseconds waitSecond = WaitSecond);
};

void TestGalleryListing::initTestCase()
{
    QVERIFY(startSite());
}

void TestGalleryListing::init()
{
    QVERIFY(startListing());
}

void TestGalleryListing::serveGallery(const QString &path, const QString &ogUrl,
                                      const QList<SitePhoto> &photos, int pageCount,
                                      const QString &key)
{
    servePhotos(photos);
    servePage(path, ogUrl,
              albumPage(host(), site(ogUrl), photos.mid(0, pageCount), int(photos.size()), key));
}

void TestGalleryListing::run(FakeWindow &window, std::chrono::milliseconds waitSecond)
{
    const PhotoFiles files; // the job keeps a reference: it outlives the job
    window.press(m_service, files, m_settings, waitSecond);
}

void TestGalleryListing::galleryThroughTheApi_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QString>("subject"); // photoset_id or user_id
    QTest::addColumn<QString>("tags");

    const QString nsid = QString::fromLatin1(FakeApi::Nsid);
    const QString stream = u"flickr.people.getPhotos"_s;
    QTest::newRow("album, 25 of 54 on its page")
        << u"photos/someone/albums/"_s + AlbumId << u"photos/someone/sets/"_s + AlbumId
        << QStringList{AlbumMethod} << AlbumId << QString();
    QTest::newRow("photostream, the NSID from the page")
        << u"photos/someone/"_s << u"photos/someone"_s << QStringList{stream} << nsid << QString();
    QTest::newRow("photostream, the NSID in the address")
        << u"photos/12345678@N00/"_s << u"photos/12345678@N00"_s << QStringList{stream} << nsid
        << QString();
    QTest::newRow("favourites, the NSID looked up")
        << u"photos/other/favorites/"_s << u"photos/other/favorites"_s
        << QStringList{u"flickr.urls.lookupUser"_s, u"flickr.favorites.getList"_s}
        << u"87654321@N01"_s << QString();
    QTest::newRow("a member's tag")
        << u"photos/someone/tags/red%20sky/"_s << u"photos/someone/tags/red%20sky"_s
        << QStringList{u"flickr.photos.search"_s} << nsid << u"red sky"_s;
}

void TestGalleryListing::galleryThroughTheApi()
{
    QFETCH(QString, address);
    QFETCH(QString, ogUrl);
    QFETCH(QStringList, methods);
    QFETCH(QString, subject);
    QFETCH(QString, tags);

    const QList<SitePhoto> photos = makePhotos(54);
    serveGallery(address, ogUrl, photos, 25);
    m_api->setListing(methods.last(), tags.isEmpty() ? subject : subject + u' ' + tags, photos);
    m_api->setMember(site(u"photos/other/"_s), u"87654321@N01"_s);

    FakeWindow window(site(address), folder());
    run(window);
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Listing photos 1 to 54 of 54"_s} + downloadingLines(photos) +
              QStringList{siteLimitLine(photos.size()), Done}));
    QVERIFY(window.messages().isEmpty());
    QVERIFY(!window.log().join(u'\n').contains(u"@N0"_s)); // no member's NSID in the log
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(photoRequests(m_server).size(), photos.size()); // one request a photo
    QCOMPARE(m_api->methods(), methods);
    const QUrlQuery &listing = m_api->calls().last();
    QCOMPARE(listing.queryItemValue(subject.contains(u'@') ? u"user_id"_s : u"photoset_id"_s,
                                    QUrl::FullyDecoded),
             subject);
    QCOMPARE(listing.queryItemValue(u"tags"_s, QUrl::FullyDecoded), tags);
    QCOMPARE(listing.queryItemValue(u"per_page"_s), u"500"_s);
    QCOMPARE(listing.queryItemValue(u"page"_s), u"1"_s);
    QVERIFY(listing.queryItemValue(u"extras"_s, QUrl::FullyDecoded).contains(u"url_o,"_s));
    for (const QUrlQuery &call : m_api->calls()) {
        QCOMPARE(call.queryItemValue(u"api_key"_s), siteKey());
        QCOMPARE(call.queryItemValue(u"format"_s), u"json"_s);
        QCOMPARE(call.queryItemValue(u"nojsoncallback"_s), u"1"_s);
    }
    QCOMPARE(requestsOf(ogUrl + u"/page2/"_s), 0); // the listing made the walk needless
}

void TestGalleryListing::albumOverSeveralApiPages()
{
    const QList<SitePhoto> photos = makePhotos(1234, u"sq"_s);
    serveGallery(u"photos/someone/albums/"_s + AlbumId, u"photos/someone/sets/"_s + AlbumId, photos,
                 100);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(u"photos/someone/albums/"_s + AlbumId), folder());
    run(window, std::chrono::seconds(1)); // the gap between calls is a real second here
    QCOMPARE(window.log().mid(0, 4), (QStringList{Reading, u"Listing photos 1 to 500 of 1234"_s,
                                                  u"Listing photos 501 to 1000 of 1234"_s,
                                                  u"Listing photos 1001 to 1234 of 1234"_s}));
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(window.log().size(), 4 + 1234 + 1);
    QCOMPARE(folderEntries(folder()).size(), 1234);
    QCOMPARE(photoRequests(m_server).size(), 1234);
    // The photos start as they are listed: the first answer's own are asked for before the
    // second answer is.
    const QList<RecordedRequest> requests = m_server.requests();
    const auto firstOf = [&requests](const std::function<bool(const QByteArray &)> &matches) {
        return std::find_if(requests.begin(), requests.end(),
                            [&](const RecordedRequest &r) { return matches(r.path); }) -
               requests.begin();
    };
    const qsizetype secondAnswer = firstOf([](const QByteArray &path) {
        return path.contains("services/rest") && path.contains("&page=2&");
    });
    const QByteArray firstOnlyListed = sizePath(photos[100], u"sq"_s).toUtf8();
    const qsizetype firstListedPhoto =
        firstOf([&](const QByteArray &path) { return path.endsWith(firstOnlyListed); });
    QCOMPARE_LT(secondAnswer, requests.size());
    QCOMPARE_LT(firstListedPhoto, secondAnswer);
    const QList<qint64> &times = m_api->callTimes();
    QCOMPARE(times.size(), 3);
    for (qsizetype i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 1000,
                 qPrintable(QString::number(times[i] - times[i - 1])));
}

void TestGalleryListing::listingEndsOnAPageWithNothingNew()
{
    // Asking past the end may repeat photos: a page without a new one ends the listing.
    const QList<SitePhoto> photos = makePhotos(4);
    serveGallery(u"photos/someone/albums/"_s + AlbumId, u"photos/someone/sets/"_s + AlbumId, photos,
                 1);
    m_api->setPerPageCap(2);
    m_api->setListing(AlbumMethod, AlbumId, photos + photos.mid(2) + photos);

    FakeWindow window(site(u"photos/someone/albums/"_s + AlbumId), folder());
    run(window);
    QCOMPARE(m_api->calls().size(), 3);
    QCOMPARE(window.log().mid(0, 4),
             (QStringList{Reading, u"Listing photos 1 to 2 of 10"_s,
                          u"Listing photos 3 to 4 of 10"_s, u"Listing photos 5 to 6 of 10"_s}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().mid(window.log().size() - 3),
             (QStringList{u"Found 4 of 10 photos."_s, siteLimitLine(4), Done}));
}

void TestGalleryListing::noApiCall_data()
{
    QTest::addColumn<int>("onPage");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("onePage");

    QTest::newRow("the page lists the whole gallery") << 5 << siteKey() << false;
    QTest::newRow("only the current page") << 3 << siteKey() << true;
    QTest::newRow("no key on the page") << 3 << QString() << false;
    QTest::newRow("a key of 31 hex digits and a g") << 3 << siteKey().chopped(1) + u'g' << false;
    QTest::newRow("a key of 33 hex digits") << 3 << siteKey() + u'0' << false;
}

void TestGalleryListing::noApiCall()
{
    QFETCH(int, onPage);
    QFETCH(QString, key);
    QFETCH(bool, onePage);

    const QList<SitePhoto> photos = makePhotos(5);
    serveGallery(u"photos/someone/sets/"_s + AlbumId + u'/', u"photos/someone/sets/"_s + AlbumId,
                 photos, onPage, key);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(u"photos/someone/sets/"_s + AlbumId + u'/'), folder());
    window.setOnlyCurrentPage(onePage);
    run(window);
    QVERIFY(m_api->calls().isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, onPage)));
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryListing::expiredKeyIsRenewedOnce()
{
    const QString album = u"photos/someone/sets/"_s + AlbumId;
    const QList<SitePhoto> photos = makePhotos(54);
    const QString fresh = u"fedcba9876543210fedcba9876543210"_s;
    serveGallery(album + u'/', album, photos, 25);
    m_api->setListing(AlbumMethod, AlbumId, photos);
    m_api->setKey(fresh);
    m_api->onKeyRefused([&] {
        m_server.serve('/' + album.toUtf8() + '/',
                       albumPage(host(), site(album), photos.mid(0, 25), 54, fresh));
    });

    FakeWindow window(site(album + u'/'), folder());
    run(window);
    QCOMPARE(m_api->calls().size(), 2);
    QCOMPARE(m_api->calls()[0].queryItemValue(u"api_key"_s), siteKey());
    QCOMPARE(m_api->calls()[1].queryItemValue(u"api_key"_s), fresh);
    QCOMPARE(requestsOf(album + u'/'), 2); // the first read, which is page 1, and one for the key
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().mid(0, 2), (QStringList{Reading, u"Listing photos 1 to 54 of 54"_s}));
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryListing::failureFallsBackToThePages_data()
{
    QTest::addColumn<QList<Route>>("answers"); // the API's answers, in turn
    QTest::addColumn<QString>("refusedKey");   // the key the API takes, when not the page's
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("waits");

    const auto http = [](int status) {
        return Route{status, "busy", {}, ReplyMode::Normal, 0, 429, {}};
    };
    const auto body = [](const QByteArray &text) {
        return Route{200, text, {}, ReplyMode::Normal, 0, 429, {}};
    };
    const Route unavailable = FakeApi::failure(105, u"Service currently unavailable"_s);
    QTest::newRow("HTTP 500") << QList<Route>{http(500)} << QString() << 1 << 0;
    QTest::newRow("not JSON") << QList<Route>{body("<html>Oops</html>")} << QString() << 1 << 0;
    QTest::newRow("stat fail, code 1")
        << QList<Route>{FakeApi::failure(1, u"Photoset not found"_s)} << QString() << 1 << 0;
    QTest::newRow("the key refused before and after a fresh page")
        << QList<Route>() << u"ffffffffffffffffffffffffffffffff"_s << 2 << 0;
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

void TestGalleryListing::failureFallsBackToThePages()
{
    QFETCH(QList<Route>, answers);
    QFETCH(QString, refusedKey);
    QFETCH(int, calls);
    QFETCH(int, waits);

    const QString album = u"photos/someone/sets/"_s + AlbumId;
    const QList<SitePhoto> photos = makePhotos(54);
    serveGallery(album + u'/', album, photos, 25);
    m_api->setListing(AlbumMethod, AlbumId, photos);
    for (const Route &answer : answers)
        m_api->failNext(answer);
    if (!refusedKey.isEmpty())
        m_api->setKey(refusedKey);

    FakeWindow window(site(album + u'/'), folder());
    run(window);
    QCOMPARE(m_api->calls().size(), calls);
    QVERIFY(window.messages().isEmpty()); // the job goes on with what it has
    QCOMPARE(window.log().filter(u"Waiting"_s).size(), waits);
    QVERIFY(window.log().contains(u"Reading Flickr URL (page2)"_s));
    QVERIFY(window.log().filter(u"Listing"_s).isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 25)));
    QCOMPARE(window.log().mid(window.log().size() - 3),
             (QStringList{u"Found 25 of 54 photos."_s, siteLimitLine(25), Done}));
}

void TestGalleryListing::originalFirstAtEqualSize()
{
    QList<SitePhoto> photos = makePhotos(2, u"o"_s);
    for (SitePhoto &photo : photos)
        photo.copyAtOriginalSize = true;
    serveGallery(u"photos/someone/sets/"_s + AlbumId + u'/', u"photos/someone/sets/"_s + AlbumId,
                 photos, 1);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(u"photos/someone/sets/"_s + AlbumId + u'/'), folder());
    run(window);
    // The first photo from the page's model, the second from the API: both from the original.
    QCOMPARE(photoRequests(m_server),
             sizeNames(photos[0], {u"o"_s}) + sizeNames(photos[1], {u"o"_s}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
}

void TestGalleryListing::stopEndsTheListing()
{
    const QList<SitePhoto> photos = makePhotos(6);
    serveGallery(u"photos/someone/sets/"_s + AlbumId + u'/', u"photos/someone/sets/"_s + AlbumId,
                 photos, 1);
    m_api->setPerPageCap(2);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(u"photos/someone/sets/"_s + AlbumId + u'/'), folder());
    window.pressStopAtLog(u"Listing photos 1 to 2 of 6"_s);
    run(window);
    QCOMPARE(m_api->calls().size(), 1);
    // The photos listed so far went on meanwhile: those saved are whole, no later one began.
    QCOMPARE(window.log().mid(0, 2), (QStringList{Reading, u"Listing photos 1 to 2 of 6"_s}));
    const QStringList begun = downloadingLines(photos.mid(0, 2));
    QCOMPARE(window.log().mid(2), begun.mid(0, window.log().size() - 2));
    QVERIFY(window.messages().isEmpty());
    const QStringList saved = folderEntries(folder());
    QCOMPARE(saved, savedNames(photos.mid(0, saved.size())));
}

QTEST_GUILESS_MAIN(TestGalleryListing)
#include "tst_GalleryListing.moc"
