// Addresses that name no gallery page themselves but lead to one through the site's redirects: a
// photo's image address (by the photo's old address) and a guest pass.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// Kept with its leading slash, the form the server's redirect table is keyed by; guestPass() drops
// the slash with mid(1) before handing the path to site().
const QString GuestPass = u"/gp/12345678@N00/Z4x8Kq"_s;

using Hops = QList<std::pair<QByteArray, QString>>; // path, Location

} // namespace

// Each test serves a small site, enters one address through runAt() and then checks the window's
// log, the folder and the requests that reached the server. The address itself has no page, so a
// photo is saved only if the redirects were followed to the page behind it.
class TestFollowedAddresses : public ListingTestCase
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by name: the _data slot must be called exactly like the
    // test, plus the suffix.
    void imageAddressSavesThePhotoAtItsLargest_data();
    void imageAddressSavesThePhotoAtItsLargest();
    void guestPass_data();
    void guestPass();

private:
    // A single photo's page at photos/someone/<id>/ among two others of its album, its sizes in
    // its model or not, and the photo's old address leading to it.
    void servePhotoPage(const QList<SitePhoto> &photos, bool sizesInModel);
};

void TestFollowedAddresses::servePhotoPage(const QList<SitePhoto> &photos, bool sizesInModel)
{
    servePhotos(photos);
    const QJsonObject model = singlePhotoModel(host(), photos, sizesInModel);
    // No slash at either end, since site() takes the path bare; the served route and the Location
    // below add their own.
    const QString path = u"photos/someone/"_s + photos[0].id;
    m_server.servePage(u'/' + path.toUtf8() + '/',
                       galleryPage(host(), site(path), photos.mid(1), model, siteKey()));
    // Set whatever sizesInModel is, so that a row whose page lacks sizes can still get them from
    // the API.
    m_api->setSizes(photos[0]);
    // The site answers a photo's old address with a redirect to its page.
    const QString id = photos[0].id;
    // The captures are copies because the handler runs during the test, after this function's
    // locals are gone.
    m_server.setHandler("/photo.gne", [id, path](const RecordedRequest &request) {
        Route route;
        const QUrlQuery query(QUrl::fromEncoded(request.path).query());
        // Only the first photo's id is redirected. A wrong number taken from an image address,
        // such as its server folder, ends in a 404 and not in a saved photo.
        if (query.queryItemValue(u"id"_s) != id) {
            route.status = 404;
            route.body = "no such photo";
            return route;
        }
        route.status = 302;
        route.body = "moved";
        route.headers.append({"Location", '/' + path.toUtf8() + '/'});
        return route;
    });
}

void TestFollowedAddresses::imageAddressSavesThePhotoAtItsLargest_data()
{
    QTest::addColumn<QString>("address"); // {live}: the photo host; {id}, {secret}: the photo's
    QTest::addColumn<bool>("sizesInModel");
    QTest::addColumn<bool>("details");
    QTest::addColumn<QStringList>("methods");

    // The placeholders stay as text here, because the photos they stand for are made only in the
    // test itself.
    const QString file = u"{id}_{secret}"_s;
    QTest::newRow("the photo host, a size")
        << u"{live}65535/"_s + file + u"_b.jpg"_s << true << false << QStringList();
    QTest::newRow("a farm of staticflickr.com, the download form")
        << u"https://farm66.staticflickr.com/65535/"_s + file + u"_z_d.jpg"_s << true << false
        << QStringList();
    QTest::newRow("a farm of static.flickr.com, over http")
        << u"http://farm1.static.flickr.com/2/"_s + file + u"_m.jpg"_s << true << false
        << QStringList();
    // Two numbers precede the file name here, where the other image addresses have one, so the id
    // can't be found by counting folders from the host.
    QTest::newRow("a c host, its farm before its server")
        << u"https://c1.staticflickr.com/9/8596/"_s + file + u".jpg"_s << true << false
        << QStringList();
    // The last column lists the API methods expected for the row; an empty list means that the run
    // must make no API call at all.
    QTest::newRow("its page without sizes: the API's")
        << u"{live}65535/"_s + file + u"_b.jpg"_s << false << false
        << QStringList{u"flickr.photos.getSizes"_s};
    QTest::newRow("with its details") << u"{live}65535/"_s + file + u"_b.jpg"_s << true << true
                                      << QStringList{u"flickr.photos.getInfo"_s};
    QTest::newRow("the photo's old address")
        << u"{site}photo.gne?id={id}"_s << true << false << QStringList();
}

void TestFollowedAddresses::imageAddressSavesThePhotoAtItsLargest()
{
    QFETCH(QString, address);
    QFETCH(bool, sizesInModel);
    QFETCH(bool, details);
    QFETCH(QStringList, methods);

    const QList<SitePhoto> photos = makePhotos(3, u"o"_s);
    servePhotoPage(photos, sizesInModel);
    // QString::replace() changes address in place and returns it, so the chain needs no
    // assignment. A row lacking a placeholder passes through that step unchanged.
    address.replace(u"{live}"_s, m_settings.photoHostPrefix)
        .replace(u"{site}"_s, site())
        .replace(u"{id}"_s, photos[0].id)
        .replace(u"{secret}"_s, photos[0].secret);

    const FakeWindow &window =
        runAt(address, [details](FakeWindow &entered) { entered.setDetails(details); });
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log(),
             (QStringList{Reading} + downloadingLines(photos.mid(0, 1)) + QStringList{Done}));
    QStringList saved = savedNames(photos.mid(0, 1));
    // The sidecar's name is the photo's full name plus .xmp, and it goes last because QCOMPARE on
    // lists also compares order.
    if (details)
        saved.append(saved.first() + u".xmp"_s);
    QCOMPARE(folderEntries(folder()), saved);
    // Its original alone: not the size the address names.
    QCOMPARE(photoRequests(m_server), sizeNames(photos[0], {u"o"_s}));
    // Holds for every row: an image address is looked up through the old address just once, and an
    // old address entered directly isn't asked for again.
    QCOMPARE(requestsOf(u"photo.gne?id="_s + photos[0].id), 1);
    QCOMPARE(m_api->methods(), methods);
    // With details on, the saved file's modification time must be the moment the photo was taken,
    // read as local time of the machine running the test.
    if (details) {
        const QDateTime taken =
            QDateTime::fromString(PhotoFixtureDetails::Taken, u"yyyy-MM-dd HH:mm:ss"_s);
        QCOMPARE(QFileInfo(folder() + u'/' + saved.first()).lastModified(),
                 QDateTime(taken.date(), taken.time(), QTimeZone::systemTimeZone()));
    }
}

void TestFollowedAddresses::guestPass_data()
{
    QTest::addColumn<Hops>("redirects");
    QTest::addColumn<QString>("saves"); // "album", "photo", or nothing

    // Ends in a slash to match the route guestPass() serves the album at.
    const QString album = u'/' + AlbumOgUrl + u'/';
    // The id must equal that of the first photo from makePhotos(), as servePhotoPage() builds its
    // route from it.
    const QString photo = u"/photos/someone/51000000000/"_s;
    QTest::newRow("to an album") << Hops{{GuestPass.toUtf8(), u"{site}"_s + album.mid(1)}}
                                 << u"album"_s;
    // Two hops: the pass leads to AlbumPath, which redirects in turn to the address where the
    // album is served.
    QTest::newRow("to an album by its other address, as the site leads on")
        << Hops{{GuestPass.toUtf8(), u'/' + AlbumPath}, {'/' + AlbumPath.toUtf8(), album}}
        << u"album"_s;
    QTest::newRow("to a photo") << Hops{{GuestPass.toUtf8(), photo}} << u"photo"_s;
    // The path is the album's own and only the host differs, so a run that ignored the host would
    // save the album and fail this row.
    QTest::newRow("off the site") << Hops{{GuestPass.toUtf8(), u"http://127.0.0.1:9"_s + album}}
                                  << QString();
}

void TestFollowedAddresses::guestPass()
{
    QFETCH(Hops, redirects);
    QFETCH(QString, saves);

    const QList<SitePhoto> photos = makePhotos(3, u"o"_s);
    // Both pages are served for every row, so the redirects alone decide whether the album or the
    // single photo is saved.
    serveAlbumPage(AlbumOgUrl + u'/', AlbumOgUrl, photos, 3);
    servePhotoPage(photos, true);
    // Location is const in this loop and replace() edits in place, hence the temporary copy.
    for (const auto &[path, location] : redirects)
        m_server.redirect(path, QString(location).replace(u"{site}"_s, site()));

    const FakeWindow &window = runAt(site(GuestPass.mid(1)));
    // A refused redirect leaves one message, a log that stops at its first line without Done, and
    // an empty folder.
    if (saves.isEmpty()) {
        QCOMPARE(window.messageTexts(), QStringList{CannotOpen});
        QCOMPARE(window.log(), QStringList{Reading});
        QVERIFY(folderEntries(folder()).isEmpty());
        return;
    }
    // An album pass saves all three photos, a photo pass just the first, although the other two
    // appear on its page as neighbours.
    const QList<SitePhoto> saved = saves == u"album" ? photos : photos.mid(0, 1);
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log().first(), Reading);
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(folderEntries(folder()), savedNames(saved));
    QCOMPARE(photoRequests(m_server).size(), saved.size()); // each at its original, once
}

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFollowedAddresses)
#include "tst_FollowedAddresses.moc"
