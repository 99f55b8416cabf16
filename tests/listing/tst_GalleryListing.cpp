// Whole galleries on today's site: what a first page leaves out, listed through the site's API.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QTest>

#include <algorithm>
#include <functional>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Each test serves a page showing the first part of a gallery and loads the fake API with the full
// list, then runs a job and compares its log, the saved files and the recorded requests. The API
// must be loaded before runJob.
class TestGalleryListing : public ListingTestCase
{
    Q_OBJECT

private slots:
    void galleryThroughTheApi_data();
    void galleryThroughTheApi();
    void albumOverSeveralApiPages();
    void listingEndsOnAPageWithNothingNew();
    void noApiCall_data();
    void noApiCall();
    void originalFirstAtEqualSize();
    void stopEndsTheListing();
};

void TestGalleryListing::galleryThroughTheApi_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QString>("subject"); // photoset_id or user_id
    QTest::addColumn<QString>("tags");

    // In each row the last method is the one that lists the photos; a method before it is a lookup
    // the job must make first.
    const QString nsid = QString::fromLatin1(FakeApi::Nsid);
    const QString stream = u"flickr.people.getPhotos"_s;
    QTest::newRow("album, 25 of 54 on its page")
        << AlbumPath << AlbumOgUrl << QStringList{AlbumMethod} << AlbumId << QString();
    QTest::newRow("photostream, the NSID from the page")
        << u"photos/someone/"_s << u"photos/someone"_s << QStringList{stream} << nsid << QString();
    QTest::newRow("photostream, the NSID in the address")
        << u"photos/12345678@N00/"_s << u"photos/12345678@N00"_s << QStringList{stream} << nsid
        << QString();
    // Expects two calls in this order, as favorites.getList needs the member's NSID and lookupUser
    // supplies it.
    QTest::newRow("favourites, the NSID looked up")
        << u"photos/other/favorites/"_s << u"photos/other/favorites"_s
        << QStringList{u"flickr.urls.lookupUser"_s, u"flickr.favorites.getList"_s}
        << u"87654321@N01"_s << QString();
    // The address has the space as %20 while the tag is expected decoded, so the test also covers
    // the way from one form to the other.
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
    // The page shows 25 of the 54 photos, so the remaining 29 can be saved only if the API's list
    // is used.
    serveAlbumPage(address, ogUrl, photos, 25);
    // The fake API finds a listing by method and subject, with a tag added after a space: the NSID
    // followed by "red sky" in the last row.
    m_api->setListing(methods.last(), tags.isEmpty() ? subject : subject + u' ' + tags, photos);
    m_api->setMember(site(u"photos/other/"_s), u"87654321@N01"_s);

    FakeWindow window(site(address), folder());
    runJob(window);
    // One listing line is enough, since 54 photos fit into a single answer of up to 500. The whole
    // log is compared, so an extra line fails too.
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Listing photos 1 to 54 of 54"_s} + downloadingLines(photos) +
              QStringList{siteLimitLine(photos.size()), Done}));
    QVERIFY(window.messages().isEmpty());
    QVERIFY(!window.log().join(u'\n').contains(u"@N0"_s)); // no member's NSID in the log
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(photoRequests(m_server).size(), photos.size()); // one request a photo
    QCOMPARE(m_api->methods(), methods);
    // The last call is the listing in every row, also where a lookup went before it.
    const QUrlQuery &listing = m_api->calls().last();
    // An @ marks the subject as an NSID and not an album's number, which decides the parameter it
    // must be sent in.
    QCOMPARE(listing.queryItemValue(subject.contains(u'@') ? u"user_id"_s : u"photoset_id"_s,
                                    QUrl::FullyDecoded),
             subject);
    // Rows without a tag expect an empty string, which is also what a missing parameter gives.
    QCOMPARE(listing.queryItemValue(u"tags"_s, QUrl::FullyDecoded), tags);
    QCOMPARE(listing.queryItemValue(u"per_page"_s), u"500"_s);
    QCOMPARE(listing.queryItemValue(u"page"_s), u"1"_s);
    // The comma ties the match to the whole entry url_o, so a longer name beginning the same way
    // would not satisfy it.
    QVERIFY(listing.queryItemValue(u"extras"_s, QUrl::FullyDecoded).contains(u"url_o,"_s));
    // Covers the lookup call as well as the listing.
    for (const QUrlQuery &call : m_api->calls()) {
        QCOMPARE(call.queryItemValue(u"api_key"_s), siteKey());
        QCOMPARE(call.queryItemValue(u"format"_s), u"json"_s);
        QCOMPARE(call.queryItemValue(u"nojsoncallback"_s), u"1"_s);
    }
    QCOMPARE(requestsOf(ogUrl + u"/page2/"_s), 0); // the listing made the walk needless
}

void TestGalleryListing::albumOverSeveralApiPages()
{
    // At 500 an answer this takes three calls: 500, 500 and the last 234.
    const QList<SitePhoto> photos = makePhotos(1234, u"sq"_s);
    serveAlbumPage(AlbumPath, AlbumOgUrl, photos, 100);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(AlbumPath), folder());
    runJob(window, std::chrono::seconds(1)); // the gap between calls is a real second here
    QCOMPARE(window.log().mid(0, 4), (QStringList{Reading, u"Listing photos 1 to 500 of 1234"_s,
                                                  u"Listing photos 501 to 1000 of 1234"_s,
                                                  u"Listing photos 1001 to 1234 of 1234"_s}));
    QCOMPARE(window.log().last(), Done);
    // The line for reading and three for listing, one for each photo, and the last line: 4 + 1234
    // + 1 = 1239.
    QCOMPARE(window.log().size(), 4 + 1234 + 1);
    QCOMPARE(folderEntries(folder()).size(), 1234);
    QCOMPARE(photoRequests(m_server).size(), 1234);
    // The photos start as they are listed: the first answer's own are asked for before the
    // second answer is.
    const QList<RecordedRequest> requests = m_server.requests();
    // Gives the index of the first request that matches, or requests.size() when there is none, so
    // a missing request sorts behind all others.
    const auto firstOf = [&requests](const std::function<bool(const QByteArray &)> &matches) {
        return std::find_if(requests.begin(), requests.end(),
                            [&](const RecordedRequest &r) { return matches(r.path); }) -
               requests.begin();
    };
    // The & on both sides keeps per_page and numbers such as 20 from matching.
    const qsizetype secondAnswer = firstOf([](const QByteArray &path) {
        return path.contains("services/rest") && path.contains("&page=2&");
    });
    // The page shows photos 0 to 99, so photo 100 is the first one that only the API's first
    // answer can have made known.
    const QByteArray firstOnlyListed = sizePath(photos[100], u"sq"_s).toUtf8();
    const qsizetype firstListedPhoto =
        firstOf([&](const QByteArray &path) { return path.endsWith(firstOnlyListed); });
    // Must come before the next check: had the second call never been made, its index would be the
    // size and any photo request would seem to precede it.
    QCOMPARE_LT(secondAnswer, requests.size());
    QCOMPARE_LT(firstListedPhoto, secondAnswer);
    // Three calls leave two gaps, and each must be at least the full second given to runJob.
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
    serveAlbumPage(AlbumPath, AlbumOgUrl, photos, 1);
    m_api->setPerPageCap(2);
    // Ten entries made of four photos: 1 to 4, then 3 and 4, then 1 to 4 again. Two at a time, the
    // first answer brings photo 2, the second 3 and 4, and the third only repeats them, so the
    // listing ends after three of five possible calls.
    m_api->setListing(AlbumMethod, AlbumId, photos + photos.mid(2) + photos);

    FakeWindow window(site(AlbumPath), folder());
    runJob(window);
    QCOMPARE(m_api->calls().size(), 3);
    QCOMPARE(window.log().mid(0, 4),
             (QStringList{Reading, u"Listing photos 1 to 2 of 10"_s,
                          u"Listing photos 3 to 4 of 10"_s, u"Listing photos 5 to 6 of 10"_s}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    // The 4 counts different photos while the 10 is the total the API gave, repeats included.
    QCOMPARE(window.log().mid(window.log().size() - 3),
             (QStringList{u"Found 4 of 10 photos."_s, siteLimitLine(4), Done}));
}

void TestGalleryListing::noApiCall_data()
{
    QTest::addColumn<int>("onPage");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("onePage");

    // Nothing is left to list here, so a good key must still not lead to a call.
    QTest::newRow("the page lists the whole gallery") << 5 << siteKey() << false;
    QTest::newRow("only the current page") << 3 << siteKey() << true;
    QTest::newRow("no key on the page") << 3 << QString() << false;
    // Right length but one wrong character; the next row has only hex digits but one too many.
    // Together they hold the key to exactly 32 hex digits.
    QTest::newRow("a key of 31 hex digits and a g") << 3 << siteKey().chopped(1) + u'g' << false;
    QTest::newRow("a key of 33 hex digits") << 3 << siteKey() + u'0' << false;
}

void TestGalleryListing::noApiCall()
{
    QFETCH(int, onPage);
    QFETCH(QString, key);
    QFETCH(bool, onePage);

    const QList<SitePhoto> photos = makePhotos(5);
    serveAlbumPage(AlbumOgUrl + u'/', AlbumOgUrl, photos, onPage, key);
    // The API is ready to answer in every row, so an empty call list means that the job chose not
    // to ask.
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(AlbumOgUrl + u'/'), folder());
    window.setOnlyCurrentPage(onePage);
    runJob(window);
    QVERIFY(m_api->calls().isEmpty());
    // What the page shows is still saved: all five in the first row, three in the others.
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, onPage)));
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryListing::originalFirstAtEqualSize()
{
    QList<SitePhoto> photos = makePhotos(2, u"o"_s);
    for (SitePhoto &photo : photos)
        photo.copyAtOriginalSize = true;
    // Only the first photo is on the page, so the two photos reach the job by different ways and
    // the order of sizes is tested for both.
    serveAlbumPage(AlbumOgUrl + u'/', AlbumOgUrl, photos, 1);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(AlbumOgUrl + u'/'), folder());
    runJob(window);
    // The first photo from the page's model, the second from the API: both from the original.
    QCOMPARE(photoRequests(m_server),
             sizeNames(photos[0], {u"o"_s}) + sizeNames(photos[1], {u"o"_s}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
}

void TestGalleryListing::stopEndsTheListing()
{
    const QList<SitePhoto> photos = makePhotos(6);
    serveAlbumPage(AlbumOgUrl + u'/', AlbumOgUrl, photos, 1);
    // Two an answer makes three answers for six photos, which leaves two more calls for Stop to
    // prevent.
    m_api->setPerPageCap(2);
    m_api->setListing(AlbumMethod, AlbumId, photos);

    FakeWindow window(site(AlbumOgUrl + u'/'), folder());
    // Set before the run, because the press happens from within it, when this line is logged.
    window.pressStopAtLog(u"Listing photos 1 to 2 of 6"_s);
    runJob(window);
    QCOMPARE(m_api->calls().size(), 1);
    // The photos listed so far went on meanwhile: those saved are whole, no later one began.
    QCOMPARE(window.log().mid(0, 2), (QStringList{Reading, u"Listing photos 1 to 2 of 6"_s}));
    const QStringList begun = downloadingLines(photos.mid(0, 2));
    // How far the two photos got depends on timing, so the rest of the log need only be a
    // beginning of their lines: none, one or both. A closing Done would not match.
    QCOMPARE(window.log().mid(2), begun.mid(0, window.log().size() - 2));
    QVERIFY(window.messages().isEmpty());
    const QStringList saved = folderEntries(folder());
    // Compared by the number saved for the same reason: whichever count was reached, the files
    // must be the first ones of the gallery.
    QCOMPARE(saved, savedNames(photos.mid(0, saved.size())));
}

// Starts a core application without a display, which is enough as the window is a fake.
QTEST_GUILESS_MAIN(TestGalleryListing)
#include "tst_GalleryListing.moc"
