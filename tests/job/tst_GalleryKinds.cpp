// Every kind of gallery address a user pastes, saved whole: curated galleries, group pools,
// site-wide tags, a member's albums (a folder each), single photos and short links.
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Reading = u"Reading Flickr URL"_s;
const QString Done = u"Done"_s;
const QString CannotOpen = u"Cannot open Flickr URL."_s;
const QString Nsid = QString::fromLatin1(FakeApi::Nsid);
const QString GroupNsid = u"1234567@N20"_s;
const QString GalleryId = u"72157720000000002"_s;
const QString AlbumId = u"72157720000000001"_s;
constexpr std::chrono::milliseconds WaitSecond{2};

// The model a page of each kind carries.
enum class PageShape { Album, CuratedGallery, Photos };

QJsonObject modelOf(PageShape shape, const QString &host, const QList<SitePhoto> &photos, int count)
{
    switch (shape) {
    case PageShape::Album:
        return albumModel(host, photos, count);
    case PageShape::CuratedGallery:
        return curatedGalleryModel(host, photos, count);
    default:
        return photosModel(host, photos);
    }
}

} // namespace

Q_DECLARE_METATYPE(PageShape)

class TestGalleryKinds : public ListingTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void eachKindListedWhole_data();
    void eachKindListedWhole();
    void galleryIdLookedUpAfterNotFound();
    void searchEndsWhereTheApiDoes();
    void apiRefusingLeavesThePages_data();
    void apiRefusingLeavesThePages();
    void memberAlbumsIntoFolders();
    void albumFolderThatCannotBeMade();
    void memberAlbumsWithoutTheApi();
    void albumListThatRepeatsItself();
    void albumListThatFailsOnItsSecondPage();
    void memberGalleriesIntoFolders();
    void collectionsIntoTreeOfFolders_data();
    void collectionsIntoTreeOfFolders();
    void addressOfNoKind();
    void singlePhoto_data();
    void singlePhoto();
    void shortLinks_data();
    void shortLinks();

private:
    // Serves the photos at their sizes and a page at path (with its og:url's gallery and that
    // gallery's page 2 the same) listing the first pageCount of them.
    void serveGallery(const QString &path, const QString &ogUrl, const QList<SitePhoto> &photos,
                      int pageCount, PageShape shape, int count);
    FakeWindow &run(const QString &address);
    // A member's albums page at photos/<member>/<list>/ showing the covers, with the site's key.
    void serveAlbumsPage(const QString &member, const QList<SitePhoto> &covers,
                         const QString &list = QStringLiteral("albums"));

    std::unique_ptr<FakeWindow> m_window;
};

void TestGalleryKinds::initTestCase()
{
    QVERIFY(startSite());
}

void TestGalleryKinds::init()
{
    QVERIFY(startListing());
}

void TestGalleryKinds::serveGallery(const QString &path, const QString &ogUrl,
                                    const QList<SitePhoto> &photos, int pageCount, PageShape shape,
                                    int count)
{
    servePhotos(photos);
    const QList<SitePhoto> shown = photos.mid(0, pageCount);
    servePage(
        path, ogUrl,
        galleryPage(host(), site(ogUrl), shown, modelOf(shape, host(), shown, count), siteKey()));
}

void TestGalleryKinds::serveAlbumsPage(const QString &member, const QList<SitePhoto> &covers,
                                       const QString &list)
{
    servePhotos(covers);
    const QString albums = u"photos/"_s + member + u'/' + list;
    m_server.serve(
        u'/' + albums.toUtf8() + '/',
        galleryPage(host(), site(albums), covers, photosModel(host(), covers), siteKey()));
}

FakeWindow &TestGalleryKinds::run(const QString &address)
{
    static const PhotoFiles files; // the job keeps a reference: it outlives the job
    m_window = std::make_unique<FakeWindow>(address, folder());
    m_window->press(m_service, files, m_settings, WaitSecond);
    return *m_window;
}

void TestGalleryKinds::eachKindListedWhole_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<PageShape>("shape");
    QTest::addColumn<QString>("subject"); // as the fake API lists it
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("parameters"); // name, value, each; an empty value: absent

    const QString pool = u"flickr.groups.pools.getPhotos"_s;
    QTest::newRow("a curated gallery")
        << u"photos/someone/galleries/"_s + GalleryId + u'/'
        << u"photos/someone/galleries/"_s + GalleryId << PageShape::CuratedGallery << GalleryId
        << QStringList{u"flickr.galleries.getPhotos"_s}
        << QStringList{u"gallery_id"_s, GalleryId, u"user_id"_s, QString()};
    QTest::newRow("a group's pool by its name")
        << u"groups/night-sky/pool/"_s << u"groups/night-sky/pool"_s << PageShape::Photos
        << GroupNsid << QStringList{u"flickr.urls.lookupGroup"_s, pool}
        << QStringList{u"group_id"_s, GroupNsid};
    QTest::newRow("a group by its NSID, page 2 pasted")
        << u"groups/1234567@N20/page2/"_s << u"groups/1234567@N20"_s << PageShape::Photos
        << GroupNsid << QStringList{pool} << QStringList{u"group_id"_s, GroupNsid};
    QTest::newRow("a tag of the whole site")
        << u"photos/tags/night%20sky/"_s << u"photos/tags/night%20sky"_s << PageShape::Photos
        << u" night sky"_s << QStringList{u"flickr.photos.search"_s}
        << QStringList{u"tags"_s, u"night sky"_s, u"user_id"_s, QString()};
    QTest::newRow("an album whose page shows the whole count but not every photo")
        << u"photos/someone/albums/"_s + AlbumId << u"photos/someone/sets/"_s + AlbumId
        << PageShape::Album << AlbumId << QStringList{u"flickr.photosets.getPhotos"_s}
        << QStringList{u"photoset_id"_s, AlbumId};
    // The kinds whose page's og:url leaves out what the address names: the address given is
    // the gallery.
    QTest::newRow("one member's photos in a group's pool, both by name")
        << u"groups/night-sky/pool/someone/"_s << u"groups/night-sky/pool"_s << PageShape::Photos
        << GroupNsid + u" user_id="_s + Nsid
        << QStringList{u"flickr.urls.lookupGroup"_s, u"flickr.urls.lookupUser"_s, pool}
        << QStringList{u"group_id"_s, GroupNsid, u"user_id"_s, Nsid};
    const QString search = u"flickr.photos.search"_s;
    QTest::newRow("a search, its query kept as given")
        << u"search/?text=northern+lights&license=4%2C5&user_id=12345678%40N00&sort=relevance"_s
        << u"search"_s << PageShape::Photos << Nsid + u"  text=northern lights license=4,5"_s
        << QStringList{search} << QStringList{u"text"_s,    u"northern lights"_s,
                                              u"license"_s, u"4,5"_s,
                                              u"user_id"_s, Nsid,
                                              u"sort"_s,    QString(),
                                              u"tags"_s,    QString()};
    QTest::newRow("a search by tags, between two dates taken")
        << u"search/?tags=aurora&min_taken_date=2020-01-01&max_taken_date=2020-12-31"_s
        << u"search"_s << PageShape::Photos
        << u" aurora min_taken_date=2020-01-01 max_taken_date=2020-12-31"_s << QStringList{search}
        << QStringList{u"tags"_s, u"aurora"_s, u"max_taken_date"_s, u"2020-12-31"_s};
    const QString explore = u"flickr.interestingness.getList"_s;
    QTest::newRow("Explore today")
        << u"explore/"_s << u"explore"_s << PageShape::Photos << QString() << QStringList{explore}
        << QStringList{u"date"_s, QString()};
    QTest::newRow("Explore of a day")
        << u"explore/2024/02/29/"_s << u"explore"_s << PageShape::Photos << u" date=2024-02-29"_s
        << QStringList{explore} << QStringList{u"date"_s, u"2024-02-29"_s};
    const QString stream = u"flickr.people.getPhotos"_s;
    QTest::newRow("a month of a member's archive by date taken")
        << u"photos/12345678@N00/archives/date-taken/2019/02/"_s << u"photos/12345678@N00"_s
        << PageShape::Photos
        << Nsid + u" min_taken_date=2019-02-01 00:00:00 max_taken_date=2019-02-28 23:59:59"_s
        << QStringList{stream} << QStringList{u"user_id"_s, Nsid, u"min_upload_date"_s, QString()};
    QTest::newRow("a year of a member's archive by date posted")
        << u"photos/12345678@N00/archives/date-posted/2020/"_s << u"photos/12345678@N00"_s
        << PageShape::Photos
        << Nsid + u" min_upload_date=2020-01-01 00:00:00 max_upload_date=2020-12-31 23:59:59"_s
        << QStringList{stream} << QStringList{u"min_taken_date"_s, QString()};
    QTest::newRow("a member's profile: the photostream")
        << u"people/12345678@N00/"_s << u"people/12345678@N00"_s << PageShape::Photos << Nsid
        << QStringList{stream} << QStringList{u"user_id"_s, Nsid};
    QTest::newRow("the photostream from one of its photos")
        << u"photos/12345678@N00/with/51000000005/"_s << u"photos/12345678@N00/with/51000000005"_s
        << PageShape::Photos << Nsid << QStringList{stream} << QStringList{u"user_id"_s, Nsid};
}

void TestGalleryKinds::eachKindListedWhole()
{
    QFETCH(QString, address);
    QFETCH(QString, ogUrl);
    QFETCH(PageShape, shape);
    QFETCH(QString, subject);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, parameters);

    const QList<SitePhoto> photos = makePhotos(60);
    serveGallery(address, ogUrl, photos, 25, shape, 60);
    m_api->setListing(methods.last(), subject, photos);
    m_api->setGroup(site(u"groups/night-sky/"_s), GroupNsid);
    m_api->setMember(site(u"photos/someone/"_s), Nsid);

    const FakeWindow &window = run(site(address));
    QCOMPARE(window.log(), (QStringList{Reading, u"Listing photos 1 to 60 of 60"_s} +
                            downloadingLines(photos) + QStringList{Done}));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(photoRequests(m_server).size(), photos.size()); // one request a photo
    QCOMPARE(m_api->methods(), methods);
    const QUrlQuery &listing = m_api->calls().last();
    for (qsizetype i = 0; i + 1 < parameters.size(); i += 2) {
        QCOMPARE(listing.hasQueryItem(parameters[i]), !parameters[i + 1].isEmpty());
        QCOMPARE(listing.queryItemValue(parameters[i], QUrl::FullyDecoded), parameters[i + 1]);
    }
    QCOMPARE(listing.queryItemValue(u"per_page"_s), u"500"_s);
    for (const QUrlQuery &call : m_api->calls())
        QCOMPARE(call.queryItemValue(u"api_key"_s), siteKey());
    // The listing made the walk needless: page 2 is read only when it was the address given.
    QCOMPARE(requestsOf(ogUrl + u"/page2/"_s), address == ogUrl + u"/page2/"_s ? 1 : 0);
}

void TestGalleryKinds::galleryIdLookedUpAfterNotFound()
{
    const QString gallery = u"photos/someone/galleries/"_s + GalleryId;
    const QString longId = u"12345678-"_s + GalleryId;
    const QList<SitePhoto> photos = makePhotos(28);
    serveGallery(gallery + u'/', gallery, photos, 25, PageShape::CuratedGallery, 28);
    m_api->setListing(u"flickr.galleries.getPhotos"_s, longId, photos);
    m_api->setGallery(site(gallery + u'/'), longId);

    const FakeWindow &window = run(site(gallery + u'/'));
    QCOMPARE(m_api->methods(),
             (QStringList{u"flickr.galleries.getPhotos"_s, u"flickr.urls.lookupGallery"_s,
                          u"flickr.galleries.getPhotos"_s}));
    QCOMPARE(m_api->calls()[0].queryItemValue(u"gallery_id"_s), GalleryId);
    QCOMPARE(m_api->calls()[2].queryItemValue(u"gallery_id"_s), longId);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().last(), Done);
    QVERIFY(window.log().filter(u"Found"_s).isEmpty());
}

void TestGalleryKinds::searchEndsWhereTheApiDoes()
{
    // Eight answers of 500 are the 4,000 photos a search gives: no ninth is asked for.
    const QList<SitePhoto> photos = makePhotos(30);
    serveGallery(u"photos/tags/sunset/"_s, u"photos/tags/sunset"_s, photos, 2, PageShape::Photos,
                 -1);
    m_api->setPerPageCap(2);
    m_api->setListing(u"flickr.photos.search"_s, u" sunset"_s, photos);

    const FakeWindow &window = run(site(u"photos/tags/sunset/"_s));
    QCOMPARE(m_api->calls().size(), 8);
    QCOMPARE(m_api->calls().last().queryItemValue(u"page"_s), u"8"_s);
    QCOMPARE(window.log().filter(u"Listing photos"_s).last(), u"Listing photos 15 to 16 of 30"_s);
    // A listing short of its count leaves the rest to the pages, which bring nothing new here.
    QCOMPARE(requestsOf(u"photos/tags/sunset/page2/"_s), 1);
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 16)));
    QCOMPARE(window.log().mid(window.log().size() - 2),
             (QStringList{u"Found 16 of 30 photos."_s, Done}));
}

void TestGalleryKinds::apiRefusingLeavesThePages_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<PageShape>("shape");
    QTest::addColumn<QString>("found"); // the shortfall line; empty where no count is known

    QTest::newRow("an album, its count on the page")
        << u"photos/someone/sets/"_s + AlbumId << PageShape::Album << u"Found 25 of 60 photos."_s;
    QTest::newRow("a curated gallery, its own count, not its owner's stream")
        << u"photos/someone/galleries/"_s + GalleryId << PageShape::CuratedGallery
        << u"Found 25 of 60 photos."_s;
    QTest::newRow("a group's pool, no count on its page")
        << u"groups/1234567@N20/pool"_s << PageShape::Photos << QString();
    QTest::newRow("a tag of the whole site")
        << u"photos/tags/sunset"_s << PageShape::Photos << QString();
    QTest::newRow("favourites") << u"photos/12345678@N00/favorites"_s << PageShape::Photos
                                << QString();
}

void TestGalleryKinds::apiRefusingLeavesThePages()
{
    QFETCH(QString, address);
    QFETCH(PageShape, shape);
    QFETCH(QString, found);

    const QList<SitePhoto> photos = makePhotos(60);
    serveGallery(address + u'/', address, photos, 25, shape, 60);
    m_api->failNext(Route{500, "busy", {}, ReplyMode::Normal, 0, 429, {}, 0}, 10);

    const FakeWindow &window = run(site(address + u'/'));
    QCOMPARE(m_api->calls().size(), 1);
    QVERIFY(window.messages().isEmpty());
    QVERIFY(window.log().contains(u"Reading Flickr URL (page2)"_s));
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 25)));
    QCOMPARE(window.log().filter(u"Found"_s), found.isEmpty() ? QStringList() : QStringList{found});
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryKinds::memberAlbumsIntoFolders()
{
    const QList<SitePhoto> photos = makePhotos(8);
    servePhotos(photos);
    // The page shows the albums' covers, which are no photos of the job's own.
    const QList<SitePhoto> covers = makePhotos(2, u"l"_s, 52000000000LL);
    serveAlbumsPage(u"someone"_s, covers);
    m_server.serve("/photos/someone/albums/page2/", "<html></html>");
    m_api->setMember(site(u"photos/someone/"_s), Nsid);
    m_api->setAlbums(Nsid, {{u"101"_s, u"Summer/Winter"_s},
                            {u"102"_s, u".."_s},
                            {u"103"_s, u"summer/winter"_s},
                            {u"104"_s, u"Kept \u202Eyeah"_s}});
    const QString method = u"flickr.photosets.getPhotos"_s;
    m_api->setListing(method, u"101"_s, photos.mid(0, 3));
    m_api->setListing(method, u"102"_s, photos.mid(3, 1));
    m_api->setListing(method, u"103"_s, photos.mid(4, 2) + photos.mid(0, 1)); // one in two albums
    m_api->setListing(method, u"104"_s, photos.mid(6, 2));
    // A folder of that name is used as it is, with what the user keeps in it.
    QVERIFY(QDir(folder()).mkdir(u"Kept _yeah"_s));
    writeFile(folder() + u"/Kept _yeah/notes.txt"_s, "mine");

    const FakeWindow &window = run(site(u"photos/someone/albums/"_s));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Album \"Summer/Winter\""_s, u"Listing photos 1 to 3 of 3"_s} +
              downloadingLines(photos.mid(0, 3)) +
              QStringList{u"Album \"..\""_s, u"Listing photos 1 to 1 of 1"_s} +
              downloadingLines(photos.mid(3, 1)) +
              QStringList{u"Album \"summer/winter\""_s, u"Listing photos 1 to 3 of 3"_s} +
              downloadingLines(photos.mid(4, 2) + photos.mid(0, 1)) +
              QStringList{u"Album \"Kept \uFFFDyeah\""_s, u"Listing photos 1 to 2 of 2"_s} +
              downloadingLines(photos.mid(6, 2)) + QStringList{Done}));
    QCOMPARE(folderEntries(folder()), (QStringList{u"102"_s, u"Kept _yeah"_s, u"Summer_Winter"_s,
                                                   u"summer_winter (103)"_s}));
    QCOMPARE(folderEntries(folder() + u"/Summer_Winter"_s), savedNames(photos.mid(0, 3)));
    QCOMPARE(folderEntries(folder() + u"/102"_s), savedNames(photos.mid(3, 1)));
    QCOMPARE(folderEntries(folder() + u"/summer_winter (103)"_s),
             savedNames(photos.mid(4, 2) + photos.mid(0, 1)));
    QCOMPARE(folderEntries(folder() + u"/Kept _yeah"_s),
             savedNames(photos.mid(6, 2)) + QStringList{u"notes.txt"_s});
    QCOMPARE(photoRequests(m_server).size(), 9); // the photo in two albums is saved twice
    // The photos known grow album by album; every one of them ends.
    QCOMPARE(window.photoCounts().first(), (std::pair<qint64, qint64>(0, 3)));
    QVERIFY(window.photoCounts().contains(std::pair<qint64, qint64>(3, 4)));
    QCOMPARE(window.photoCounts().last(), (std::pair<qint64, qint64>(9, 9)));
    QCOMPARE(m_api->methods().mid(0, 2),
             (QStringList{u"flickr.urls.lookupUser"_s, u"flickr.photosets.getList"_s}));
    QCOMPARE(requestsOf(u"photos/someone/albums/page2/"_s), 0);
}

// An album that cannot be saved (a file has its folder's name, or nothing lists it) is said,
// counts against the job, and the albums after it are saved.
void TestGalleryKinds::albumFolderThatCannotBeMade()
{
    const QList<SitePhoto> photos = makePhotos(2);
    servePhotos(photos);
    serveAlbumsPage(u"12345678@N00"_s, {});
    m_api->setAlbums(Nsid,
                     {{u"101"_s, u"Summer"_s}, {u"102"_s, u"Private"_s}, {u"103"_s, u"Winter"_s}});
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"101"_s, photos.mid(0, 1));
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"103"_s, photos.mid(1, 1));
    writeFile(folder() + u"/Summer"_s, "a file in the way");

    FakeWindow window(site(u"photos/12345678@N00/albums/"_s), folder());
    const JobSummary summary = window.press(m_service, PhotoFiles(), m_settings, WaitSecond);
    const QString summer = QDir::toNativeSeparators(folder() + u"/Summer/"_s);
    QCOMPARE(window.messageTexts(), QStringList());
    const QStringList log = window.log();
    QCOMPARE(log.mid(log.indexOf(u"Album \"Summer\""_s), 4),
             (QStringList{u"Album \"Summer\""_s, u"Cannot save photos in \""_s + summer + u"\"."_s,
                          u"Album \"Private\""_s, u"Cannot open album \"Private\"."_s}));
    QCOMPARE(log.last(), u"Done"_s);
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.albumsFailed, 2);
    QCOMPARE(folderEntries(folder() + u"/Winter"_s), savedNames(photos.mid(1, 1)));
    QCOMPARE(fileBytes(folder() + u"/Summer"_s), QByteArray("a file in the way"));
    QCOMPARE(photoRequests(m_server).size(), 1);
}

void TestGalleryKinds::memberAlbumsWithoutTheApi()
{
    // Without the site's key the pages serve, as for any gallery: what the page shows.
    const QList<SitePhoto> covers = makePhotos(2);
    servePhotos(covers);
    const QByteArray page =
        galleryPage(host(), site(u"photos/someone/albums"_s), covers, photosModel(host(), covers));
    m_server.serve("/photos/someone/albums/", page);

    const FakeWindow &window = run(site(u"photos/someone/albums/"_s));
    QVERIFY(m_api->calls().isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(covers));
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryKinds::albumListThatRepeatsItself()
{
    const QList<SitePhoto> photos = makePhotos(1);
    servePhotos(photos);
    serveAlbumsPage(u"12345678@N00"_s, {});
    // Every page of the list answers its first page again, and claims a thousand pages.
    Route repeated;
    repeated.body = R"({"photosets":{"page":1,"pages":1000,"perpage":1,"total":1000,)"
                    R"("photoset":[{"id":"101","title":{"_content":"Again"}}]},"stat":"ok"})";
    m_api->failNext(repeated, 2);
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"101"_s, photos);

    const FakeWindow &window = run(site(u"photos/12345678@N00/albums/"_s));
    QCOMPARE(m_api->methods(),
             (QStringList{u"flickr.photosets.getList"_s, u"flickr.photosets.getList"_s,
                          u"flickr.photosets.getPhotos"_s}));
    QCOMPARE(window.log().filter(u"Album"_s), QStringList{u"Album \"Again\""_s});
    QCOMPARE(folderEntries(folder() + u"/Again"_s), savedNames(photos));
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryKinds::albumListThatFailsOnItsSecondPage()
{
    // The albums listed before the list failed are saved, not the page's covers.
    const QList<SitePhoto> photos = makePhotos(1);
    servePhotos(photos);
    const QList<SitePhoto> covers = makePhotos(1, u"l"_s, 52000000000LL);
    serveAlbumsPage(u"12345678@N00"_s, covers);
    m_api->setPerPageCap(1);
    m_api->setAlbums(Nsid, {{u"101"_s, u"First"_s}, {u"102"_s, u"Second"_s}});
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"101"_s, photos);
    Route first;
    first.body = R"({"photosets":{"page":1,"pages":2,"perpage":1,"total":2,)"
                 R"("photoset":[{"id":"101","title":{"_content":"First"}}]},"stat":"ok"})";
    m_api->failNext(first);
    m_api->failNext(Route{500, "busy", {}, ReplyMode::Normal, 0, 429, {}, 0});

    const FakeWindow &window = run(site(u"photos/12345678@N00/albums/"_s));
    QCOMPARE(window.log().filter(u"Album"_s), QStringList{u"Album \"First\""_s});
    QCOMPARE(folderEntries(folder()), QStringList{u"First"_s});
    QCOMPARE(folderEntries(folder() + u"/First"_s), savedNames(photos));
    QCOMPARE(window.log().last(), Done);
}

void TestGalleryKinds::memberGalleriesIntoFolders()
{
    const QList<SitePhoto> photos = makePhotos(4);
    servePhotos(photos);
    const QList<SitePhoto> covers = makePhotos(2, u"l"_s, 52000000000LL);
    serveAlbumsPage(u"12345678@N00"_s, covers, u"galleries"_s);
    const QString first = u"12345678-72157720000000011"_s;
    const QString second = u"12345678-72157720000000012"_s;
    m_api->setPerPageCap(1); // a page a gallery: the list is paged
    m_api->setGalleries(Nsid, {{first, u"Birds"_s}, {second, u"birds"_s}});
    m_api->setListing(u"flickr.galleries.getPhotos"_s, first, photos.mid(0, 3));
    m_api->setListing(u"flickr.galleries.getPhotos"_s, second, photos.mid(3, 1));

    const FakeWindow &window = run(site(u"photos/12345678@N00/galleries/"_s));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log().filter(u"Gallery"_s),
             (QStringList{u"Gallery \"Birds\""_s, u"Gallery \"birds\""_s}));
    QCOMPARE(folderEntries(folder()), (QStringList{u"Birds"_s, u"birds ("_s + second + u')'}));
    QCOMPARE(folderEntries(folder() + u"/Birds"_s), savedNames(photos.mid(0, 3)));
    QCOMPARE(folderEntries(folder() + u"/birds ("_s + second + u')'), savedNames(photos.mid(3)));
    QCOMPARE(m_api->methods().mid(0, 2),
             (QStringList{u"flickr.galleries.getList"_s, u"flickr.galleries.getList"_s}));
    QCOMPARE(m_api->calls()[2].queryItemValue(u"gallery_id"_s), first);
    QCOMPARE(window.log().last(), Done);
}

namespace {

QJsonObject collection(const QString &id, const QString &title, const QJsonArray &sets,
                       const QJsonArray &below = {})
{
    QJsonObject entry{{u"id"_s, id}, {u"title"_s, title}, {u"set"_s, sets}};
    if (!below.isEmpty())
        entry.insert(u"collection"_s, below);
    return entry;
}

QJsonObject set(const QString &id, const QString &title)
{
    return {{u"id"_s, id}, {u"title"_s, title}, {u"description"_s, QString()}};
}

} // namespace

void TestGalleryKinds::collectionsIntoTreeOfFolders_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("folders"); // of each album in turn, inside the output folder

    const QString sub = u"1-72157720000000004"_s; // a sub-collection titled ".."
    QTest::newRow("all of them, each a folder")
        << u"photos/12345678@N00/collections/"_s
        << QStringList{u"Travel/Tokyo"_s, u"Travel/"_s + sub + u"/Kyoto"_s, u"Family/Home"_s};
    QTest::newRow("one, its albums and sub-collections in the folder")
        << u"photos/12345678@N00/collections/72157720000000003/page2/"_s
        << QStringList{u"Tokyo"_s, sub + u"/Kyoto"_s};
}

void TestGalleryKinds::collectionsIntoTreeOfFolders()
{
    QFETCH(QString, address);
    QFETCH(QStringList, folders);

    const QList<SitePhoto> photos = makePhotos(3);
    servePhotos(photos);
    serveAlbumsPage(u"12345678@N00"_s, {}, u"collections"_s);
    m_server.serve("/photos/12345678@N00/collections/72157720000000003/page2/",
                   galleryPage(host(), site(u"photos/12345678@N00/collections/72157720000000003"_s),
                               {}, photosModel(host(), {}), siteKey()));
    const QJsonArray tree{
        collection(u"1-72157720000000003"_s, u"Travel"_s, {set(u"101"_s, u"Tokyo"_s)},
                   {collection(u"1-72157720000000004"_s, u".."_s, {set(u"102"_s, u"Kyoto"_s)})}),
        collection(u"1-72157720000000005"_s, u"Family"_s, {set(u"103"_s, u"Home"_s)})};
    m_api->setCollections(Nsid, tree);
    for (int i = 0; i < 3; ++i)
        m_api->setListing(u"flickr.photosets.getPhotos"_s, QString::number(101 + i),
                          photos.mid(i, 1));

    const FakeWindow &window = run(site(address));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(m_api->methods().first(), u"flickr.collections.getTree"_s);
    // The member's whole tree, whichever collection the address names.
    QVERIFY(!m_api->calls().first().hasQueryItem(u"collection_id"_s));
    for (qsizetype i = 0; i < folders.size(); ++i)
        QCOMPARE(folderEntries(folder() + u'/' + folders[i]), savedNames(photos.mid(i, 1)));
    QCOMPARE(photoRequests(m_server).size(), folders.size());
    QCOMPARE(window.log().filter(u"Album"_s).size(), folders.size());
    QCOMPARE(window.log().last(), Done);
}

// A page the table knows no kind of, listing no photo: the kinds there are, and nothing saved.
void TestGalleryKinds::addressOfNoKind()
{
    const QString address = u"photos/someone/people/"_s;
    m_server.serve(u'/' + address.toUtf8(),
                   galleryPage(host(), site(address), {}, photosModel(host(), {}), siteKey()));

    const FakeWindow &window = run(site(address));
    QCOMPARE(window.messageTexts().size(), 1);
    const QStringList lines = window.messageTexts().first().split(u"\r\n"_s);
    QCOMPARE(lines.first(), u"Cannot find any photos: the address is of no kind this software "
                            "supports, which are:"_s);
    QCOMPARE(lines.size(), 2 + int(GalleryKindCount) - 1);
    QVERIFY(lines.contains(u"11. By search: "_s + m_settings.examplePrefix + u"search/"_s));
    QVERIFY(m_api->calls().isEmpty());
    QVERIFY(folderEntries(folder()).isEmpty());
}

void TestGalleryKinds::singlePhoto_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sizesInModel");
    QTest::addColumn<bool>("onePage");
    QTest::addColumn<QStringList>("methods");

    const QString photo = u"photos/someone/51000000000/"_s;
    QTest::newRow("its sizes in the page's model") << photo << true << false << QStringList();
    QTest::newRow("in an album, its sizes in the model")
        << photo + u"in/album-"_s + AlbumId + u'/' << true << false << QStringList();
    QTest::newRow("no sizes in the model: the API's")
        << photo << false << false << QStringList{u"flickr.photos.getSizes"_s};
    QTest::newRow("only the current page: its sizes in the model")
        << photo << true << true << QStringList();
}

void TestGalleryKinds::singlePhoto()
{
    QFETCH(QString, address);
    QFETCH(bool, sizesInModel);
    QFETCH(bool, onePage);
    QFETCH(QStringList, methods);

    const QList<SitePhoto> photos = makePhotos(3, u"o"_s);
    servePhotos(photos);
    // The page shows other photos of its album around it.
    QJsonObject model = photosModel(host(), photos.mid(1));
    QJsonObject main = model.value(u"main"_s).toObject();
    QJsonObject entry = photoEntry(host(), photos[0]);
    if (!sizesInModel)
        entry.remove(u"sizes"_s);
    main.insert(u"photo-models"_s,
                QJsonArray{QJsonObject{{u"data"_s, entry}, {u"exportMetaType"_s, u"model"_s}}});
    main.insert(u"set-models"_s,
                QJsonArray{QJsonObject{
                    {u"data"_s, QJsonObject{{u"id"_s, AlbumId}, {u"photoCount"_s, 3}}}}});
    model.insert(u"main"_s, main);
    const QByteArray page =
        galleryPage(host(), site(u"photos/someone/51000000000"_s), photos.mid(1), model, siteKey());
    m_server.serve(u'/' + address.toUtf8(), page);
    m_server.serve("/photos/someone/51000000000/", page);
    m_api->setSizes(photos[0]);

    m_window = std::make_unique<FakeWindow>(site(address), folder());
    m_window->setOnlyCurrentPage(onePage);
    static const PhotoFiles files;
    m_window->press(m_service, files, m_settings, WaitSecond);
    QCOMPARE(m_window->log(),
             (QStringList{Reading} + downloadingLines(photos.mid(0, 1)) + QStringList{Done}));
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 1)));
    QCOMPARE(photoRequests(m_server), sizeNames(photos[0], {u"o"_s})); // its original, at once
    QCOMPARE(m_api->methods(), methods);
    const QList<QByteArray> paths = m_server.requestedPaths();
    QVERIFY(std::none_of(paths.begin(), paths.end(),
                         [](const QByteArray &path) { return path.contains("page2"); }));
}

void TestGalleryKinds::shortLinks_data()
{
    QTest::addColumn<QList<std::pair<QByteArray, QString>>>("redirects"); // path, Location
    QTest::addColumn<bool>("lands");

    using Hops = QList<std::pair<QByteArray, QString>>;
    const QString album = u"/photos/someone/sets/"_s + AlbumId + u'/';
    QTest::newRow("an album through the site's redirector")
        << Hops{{"/short/s/abc", u"{site}short_urls.gne?photoset=abc"_s},
                {"/short_urls.gne", album}} // a relative Location, as the site writes it
        << true;
    QTest::newRow("a link straight to its album")
        << Hops{{"/short/s/abc", u"{site}"_s + album.mid(1)}} << true;
    QTest::newRow("five hops") << Hops{{"/short/s/abc", u"/short/1"_s},
                                       {"/short/1", u"/short/2"_s},
                                       {"/short/2", u"/short/3"_s},
                                       {"/short/3", u"/short/4"_s},
                                       {"/short/4", album}}
                               << true;
    QTest::newRow("six hops") << Hops{{"/short/s/abc", u"/short/1"_s}, {"/short/1", u"/short/2"_s},
                                      {"/short/2", u"/short/3"_s},     {"/short/3", u"/short/4"_s},
                                      {"/short/4", u"/short/5"_s},     {"/short/5", album}}
                              << false;
    QTest::newRow("a link that leads to itself")
        << Hops{{"/short/s/abc", u"/short/s/abc"_s}} << false;
    QTest::newRow("to another host")
        << Hops{{"/short/s/abc", u"http://127.0.0.1:9"_s + album}} << false;
    QTest::newRow("to a file") << Hops{{"/short/s/abc", u"file:///etc/passwd"_s}} << false;
    QTest::newRow("to a page that is not there")
        << Hops{{"/short/s/abc", u"/short/missing"_s}} << false;
}

void TestGalleryKinds::shortLinks()
{
    using Hops = QList<std::pair<QByteArray, QString>>;
    QFETCH(Hops, redirects);
    QFETCH(bool, lands);

    const QString album = u"photos/someone/sets/"_s + AlbumId;
    const QList<SitePhoto> photos = makePhotos(3);
    serveGallery(album + u'/', album, photos, 3, PageShape::Album, 3);
    m_server.serve("/short/missing", "gone", 404);
    for (const auto &[path, location] : redirects) {
        const QString target = QString(location).replace(u"{site}"_s, site());
        if (path == "/short_urls.gne")
            m_server.setHandler(path, [target](const RecordedRequest &) {
                return Route{
                    302, "moved", {{"Location", target.toUtf8()}}, ReplyMode::Normal, 0, 429,
                    {},  0};
            });
        else
            m_server.redirect(path, target);
    }

    const FakeWindow &window = run(site(u"short/s/abc"_s));
    if (!lands) {
        QCOMPARE(window.messageTexts(), QStringList{CannotOpen});
        QCOMPARE(window.log(), QStringList{Reading});
        QVERIFY(folderEntries(folder()).isEmpty());
        return;
    }
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log(), (QStringList{Reading, u"Reading Flickr URL (page2)"_s} +
                            downloadingLines(photos) + QStringList{Done}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(requestsOf(album + u'/'), 1); // where the link led is page 1 of the walk
}

QTEST_GUILESS_MAIN(TestGalleryKinds)
#include "tst_GalleryKinds.moc"
