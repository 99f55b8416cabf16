// A member's albums, curated galleries and collections, saved a folder each: names the folders
// cannot take, albums that cannot be saved, and lists of albums that repeat or fail.
#include "CollectionTree.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// The addresses below write this id out as 12345678@N00, so both must change together.
const QString Nsid = QString::fromLatin1(FakeApi::Nsid);

} // namespace

// Runs jobs on pages that list a member's albums, galleries or collections, where each entry gets
// a folder of its own. The tests register the list and the photos of each entry with the fake API
// and serve a page that carries the site's key, which lets the job use the API. They then compare
// the folders, the log and the order of calls.
class TestMemberFolders : public ListingTestCase
{
    Q_OBJECT

private slots:
    void memberAlbumsIntoFolders();
    void albumFolderThatCannotBeMade();
    void memberAlbumsWithoutTheApi();
    void albumListThatRepeatsItself();
    void albumListThatFailsOnItsSecondPage();
    void memberGalleriesIntoFolders();
    void collectionsIntoTreeOfFolders_data();
    void collectionsIntoTreeOfFolders();

private:
    // A member's albums page at photos/<member>/<list>/ showing the covers, with the site's key.
    void serveAlbumsPage(const QString &member, const QList<SitePhoto> &covers,
                         const QString &list = QStringLiteral("albums"));
};

// Only the first page is served here. A test that expects a further page, or wants to prove that
// it is not read, serves that page itself.
void TestMemberFolders::serveAlbumsPage(const QString &member, const QList<SitePhoto> &covers,
                                        const QString &list)
{
    // The covers can be downloaded like other photos, so a job that took them for its own would
    // save them and fail the comparison of folders.
    servePhotos(covers);
    const QString albums = u"photos/"_s + member + u'/' + list;
    m_server.serve(
        u'/' + albums.toUtf8() + '/',
        galleryPage(host(), site(albums), covers, photosModel(host(), covers), siteKey()));
}

void TestMemberFolders::memberAlbumsIntoFolders()
{
    const QList<SitePhoto> photos = makePhotos(8);
    servePhotos(photos);
    // The page shows the albums' covers, which are no photos of the job's own.
    const QList<SitePhoto> covers = makePhotos(2, u"l"_s, 52000000000LL);
    serveAlbumsPage(u"someone"_s, covers);
    // Served without content, only so that a walk to it would be answered. The last check counts
    // its requests and expects none.
    m_server.serve("/photos/someone/albums/page2/", "<html></html>");
    m_api->setMember(site(u"photos/someone/"_s), Nsid);
    // Each title tests one rule for folder names. A slash becomes an underscore; ".." cannot be a
    // name, so the id 102 is used; "summer/winter" differs from the first only in case, so its id
    // is added, giving "summer_winter (103)"; and the direction mark U+202E becomes an underscore
    // in the folder but U+FFFD in the log.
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

    const FakeWindow &window = runAt(site(u"photos/someone/albums/"_s));
    QVERIFY(window.messages().isEmpty());
    // One job covers all the albums: a single reading line, a single "Done", and a limit line that
    // counts the photos of the four together, 3 + 1 + 3 + 2 = 9.
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Album \"Summer/Winter\""_s, u"Listing photos 1 to 3 of 3"_s} +
              downloadingLines(photos.mid(0, 3)) +
              QStringList{u"Album \"..\""_s, u"Listing photos 1 to 1 of 1"_s} +
              downloadingLines(photos.mid(3, 1)) +
              QStringList{u"Album \"summer/winter\""_s, u"Listing photos 1 to 3 of 3"_s} +
              downloadingLines(photos.mid(4, 2) + photos.mid(0, 1)) +
              QStringList{u"Album \"Kept \uFFFDyeah\""_s, u"Listing photos 1 to 2 of 2"_s} +
              downloadingLines(photos.mid(6, 2)) + QStringList{siteLimitLine(9), Done}));
    QCOMPARE(folderEntries(folder()), (QStringList{u"102"_s, u"Kept _yeah"_s, u"Summer_Winter"_s,
                                                   u"summer_winter (103)"_s}));
    QCOMPARE(folderEntries(folder() + u"/Summer_Winter"_s), savedNames(photos.mid(0, 3)));
    QCOMPARE(folderEntries(folder() + u"/102"_s), savedNames(photos.mid(3, 1)));
    QCOMPARE(folderEntries(folder() + u"/summer_winter (103)"_s),
             savedNames(photos.mid(4, 2) + photos.mid(0, 1)));
    // The user's own file must still be there beside the two photos.
    QCOMPARE(folderEntries(folder() + u"/Kept _yeah"_s),
             savedNames(photos.mid(6, 2)) + QStringList{u"notes.txt"_s});
    QCOMPARE(photoRequests(m_server).size(), 9); // the photo in two albums is saved twice
    // The photos known grow album by album; every one of them ends.
    QCOMPARE(window.photoCounts().first(), (std::pair<qint64, qint64>(0, 3)));
    // Listing the second album raises the total from 3 to 4 while the 3 photos of the first are
    // already done.
    QVERIFY(window.photoCounts().contains(std::pair<qint64, qint64>(3, 4)));
    QCOMPARE(window.photoCounts().last(), (std::pair<qint64, qint64>(9, 9)));
    // The address has the member's name, so the id is looked up before the albums are listed. Only
    // these two calls are compared, as a listing for each album follows.
    QCOMPARE(m_api->methods().mid(0, 2),
             (QStringList{u"flickr.urls.lookupUser"_s, u"flickr.photosets.getList"_s}));
    QCOMPARE(requestsOf(u"photos/someone/albums/page2/"_s), 0);
}

// An album that cannot be saved (a file has its folder's name, or nothing lists it) is said,
// counts against the job, and the albums after it are saved.
void TestMemberFolders::albumFolderThatCannotBeMade()
{
    const QList<SitePhoto> photos = makePhotos(2);
    servePhotos(photos);
    serveAlbumsPage(u"12345678@N00"_s, {});
    // Album 102 gets no listing below, so it cannot be opened, while 103 after it can.
    m_api->setAlbums(Nsid,
                     {{u"101"_s, u"Summer"_s}, {u"102"_s, u"Private"_s}, {u"103"_s, u"Winter"_s}});
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"101"_s, photos.mid(0, 1));
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"103"_s, photos.mid(1, 1));
    // A plain file takes the name that the first album's folder needs.
    writeFile(folder() + u"/Summer"_s, "a file in the way");

    // The window is built here and not by runAt because the test also needs the summary that
    // runJob returns.
    FakeWindow window(site(u"photos/12345678@N00/albums/"_s), folder());
    const JobSummary summary = runJob(window);
    // The message shows the folder with the platform's own separators and one at its end.
    const QString summer = QDir::toNativeSeparators(folder() + u"/Summer/"_s);
    QCOMPARE(window.messageTexts(), QStringList());
    const QStringList log = window.log();
    // The four lines from the first album on. No listing line comes between the album and the
    // message, so a folder that cannot be made stops the album before its photos are listed.
    QCOMPARE(log.mid(log.indexOf(u"Album \"Summer\""_s), 4),
             (QStringList{u"Album \"Summer\""_s, u"Cannot save photos in \""_s + summer + u"\"."_s,
                          u"Album \"Private\""_s, u"Cannot open album \"Private\"."_s}));
    QCOMPARE(log.last(), u"Done"_s);
    QCOMPARE(summary.end, JobSummary::End::Done);
    // Summer and Private. The job still ends as done, so this number is what tells of the
    // failures.
    QCOMPARE(summary.albumsFailed, 2);
    QCOMPARE(folderEntries(folder() + u"/Winter"_s), savedNames(photos.mid(1, 1)));
    QCOMPARE(fileBytes(folder() + u"/Summer"_s), QByteArray("a file in the way"));
    // Only Winter's photo is fetched. Summer's has a listing but no folder to go to, so it is
    // never requested.
    QCOMPARE(photoRequests(m_server).size(), 1);
}

void TestMemberFolders::memberAlbumsWithoutTheApi()
{
    // Without the site's key the pages serve, as for any gallery: what the page shows.
    const QList<SitePhoto> covers = makePhotos(2);
    servePhotos(covers);
    // The key is left out of this page, unlike in serveAlbumsPage, and without it the job has no
    // way to call the API.
    const QByteArray page =
        galleryPage(host(), site(u"photos/someone/albums"_s), covers, photosModel(host(), covers));
    m_server.serve("/photos/someone/albums/", page);

    const FakeWindow &window = runAt(site(u"photos/someone/albums/"_s));
    QVERIFY(m_api->calls().isEmpty());
    // The covers go straight into the output folder, as the photos of a single gallery do.
    QCOMPARE(folderEntries(folder()), savedNames(covers));
    QCOMPARE(window.log().last(), Done);
}

void TestMemberFolders::albumListThatRepeatsItself()
{
    const QList<SitePhoto> photos = makePhotos(1);
    servePhotos(photos);
    serveAlbumsPage(u"12345678@N00"_s, {});
    // Every page of the list answers its first page again, and claims a thousand pages.
    Route repeated;
    // The answer says it is page 1 of 1000 however often it is asked for, so neither number can be
    // relied on to end the list.
    repeated.body = R"({"photosets":{"page":1,"pages":1000,"perpage":1,"total":1000,)"
                    R"("photoset":[{"id":"101","title":{"_content":"Again"}}]},"stat":"ok"})";
    // Despite its name, failNext hands out whatever route it is given, here a good answer, to the
    // next two calls.
    m_api->failNext(repeated, 2);
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"101"_s, photos);

    const FakeWindow &window = runAt(site(u"photos/12345678@N00/albums/"_s));
    // The second answer brings only album 101 again, so the list ends there, after two calls and
    // not a thousand, and the album is saved once.
    QCOMPARE(m_api->methods(),
             (QStringList{u"flickr.photosets.getList"_s, u"flickr.photosets.getList"_s,
                          u"flickr.photosets.getPhotos"_s}));
    QCOMPARE(window.log().filter(u"Album"_s), QStringList{u"Album \"Again\""_s});
    QCOMPARE(folderEntries(folder() + u"/Again"_s), savedNames(photos));
    QCOMPARE(window.log().last(), Done);
}

void TestMemberFolders::albumListThatFailsOnItsSecondPage()
{
    // The albums listed before the list failed are saved, not the page's covers.
    const QList<SitePhoto> photos = makePhotos(1);
    servePhotos(photos);
    // Were the job to fall back to the page after the failure, this cover would turn up in the
    // output folder.
    const QList<SitePhoto> covers = makePhotos(1, u"l"_s, 52000000000LL);
    serveAlbumsPage(u"12345678@N00"_s, covers);
    m_api->setPerPageCap(1);
    // The two routes queued below answer the list's first two calls, so "Second" would appear only
    // if the list were asked for once more.
    m_api->setAlbums(Nsid, {{u"101"_s, u"First"_s}, {u"102"_s, u"Second"_s}});
    m_api->setListing(u"flickr.photosets.getPhotos"_s, u"101"_s, photos);
    Route first;
    // It states two pages, which makes the job ask for the next one and meet the failure.
    first.body = R"({"photosets":{"page":1,"pages":2,"perpage":1,"total":2,)"
                 R"("photoset":[{"id":"101","title":{"_content":"First"}}]},"stat":"ok"})";
    m_api->failNext(first);
    m_api->failNext(Route{500, "busy", {}, ReplyMode::Normal, 0, 429, {}, 0});

    const FakeWindow &window = runAt(site(u"photos/12345678@N00/albums/"_s));
    QCOMPARE(window.log().filter(u"Album"_s), QStringList{u"Album \"First\""_s});
    // A single folder and no file beside it: neither the second album nor the cover was saved.
    QCOMPARE(folderEntries(folder()), QStringList{u"First"_s});
    QCOMPARE(folderEntries(folder() + u"/First"_s), savedNames(photos));
    QCOMPARE(window.log().last(), Done);
}

void TestMemberFolders::memberGalleriesIntoFolders()
{
    const QList<SitePhoto> photos = makePhotos(4);
    servePhotos(photos);
    const QList<SitePhoto> covers = makePhotos(2, u"l"_s, 52000000000LL);
    serveAlbumsPage(u"12345678@N00"_s, covers, u"galleries"_s);
    // The longer form of the id, which the list returns and which can be passed to the photo
    // listing without a lookup.
    const QString first = u"12345678-72157720000000011"_s;
    const QString second = u"12345678-72157720000000012"_s;
    m_api->setPerPageCap(1); // a page a gallery: the list is paged
    // The titles differ only in case, so the second folder gets the gallery's id in brackets to
    // keep the two apart where case does not count.
    m_api->setGalleries(Nsid, {{first, u"Birds"_s}, {second, u"birds"_s}});
    // The cap of one applies to photos as well, so these three arrive in three answers and all
    // have to be collected.
    m_api->setListing(u"flickr.galleries.getPhotos"_s, first, photos.mid(0, 3));
    m_api->setListing(u"flickr.galleries.getPhotos"_s, second, photos.mid(3, 1));

    const FakeWindow &window = runAt(site(u"photos/12345678@N00/galleries/"_s));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log().filter(u"Gallery"_s),
             (QStringList{u"Gallery \"Birds\""_s, u"Gallery \"birds\""_s}));
    QCOMPARE(folderEntries(folder()), (QStringList{u"Birds"_s, u"birds ("_s + second + u')'}));
    QCOMPARE(folderEntries(folder() + u"/Birds"_s), savedNames(photos.mid(0, 3)));
    QCOMPARE(folderEntries(folder() + u"/birds ("_s + second + u')'), savedNames(photos.mid(3)));
    QCOMPARE(m_api->methods().mid(0, 2),
             (QStringList{u"flickr.galleries.getList"_s, u"flickr.galleries.getList"_s}));
    // Calls 0 and 1 fetch the two pages of the list, so this is the first request for photos, with
    // the id passed on whole.
    QCOMPARE(m_api->calls()[2].queryItemValue(u"gallery_id"_s), first);
    QCOMPARE(window.log().last(), Done);
}

void TestMemberFolders::collectionsIntoTreeOfFolders_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("folders"); // of each album in turn, inside the output folder

    const QString sub = u"1-72157720000000004"_s; // a sub-collection titled ".."
    // Each collection on the way to an album is a folder. The sub-collection's title ".." cannot
    // be one, so its id, with the "1-" in front, takes its place.
    QTest::newRow("all of them, each a folder")
        << u"photos/12345678@N00/collections/"_s
        << QStringList{u"Travel/Tokyo"_s, u"Travel/"_s + sub + u"/Kyoto"_s, u"Family/Home"_s};
    // The address has the id without the "1-" of the tree and ends in a page number, and both must
    // still lead to Travel. The collection named gets no folder of its own, and Family is left
    // out.
    QTest::newRow("one, its albums and sub-collections in the folder")
        << u"photos/12345678@N00/collections/72157720000000003/page2/"_s
        << QStringList{u"Tokyo"_s, sub + u"/Kyoto"_s};
}

void TestMemberFolders::collectionsIntoTreeOfFolders()
{
    QFETCH(QString, address);
    QFETCH(QStringList, folders);

    const QList<SitePhoto> photos = makePhotos(3);
    servePhotos(photos);
    serveAlbumsPage(u"12345678@N00"_s, {}, u"collections"_s);
    // The page for the second row. Its own address is given without the page number.
    m_server.serve("/photos/12345678@N00/collections/72157720000000003/page2/",
                   galleryPage(host(), site(u"photos/12345678@N00/collections/72157720000000003"_s),
                               {}, photosModel(host(), {}), siteKey()));
    // Travel holds album 101 and a sub-collection with 102, and Family holds 103. Taken in this
    // order, the albums match the rows' folders and the photos one to one.
    const QJsonArray tree{
        treeCollection(
            u"1-72157720000000003"_s, u"Travel"_s, {treeAlbum(101, u"Tokyo"_s)},
            {treeCollection(u"1-72157720000000004"_s, u".."_s, {treeAlbum(102, u"Kyoto"_s)})}),
        treeCollection(u"1-72157720000000005"_s, u"Family"_s, {treeAlbum(103, u"Home"_s)})};
    m_api->setCollections(Nsid, tree);
    for (int i = 0; i < 3; ++i)
        m_api->setListing(u"flickr.photosets.getPhotos"_s, QString::number(101 + i),
                          photos.mid(i, 1));

    const FakeWindow &window = runAt(site(address));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(m_api->methods().first(), u"flickr.collections.getTree"_s);
    // The member's whole tree, whichever collection the address names.
    QVERIFY(!m_api->calls().first().hasQueryItem(u"collection_id"_s));
    // Album i has only photo i, so a photo in the wrong folder shows at once.
    for (qsizetype i = 0; i < folders.size(); ++i)
        QCOMPARE(folderEntries(folder() + u'/' + folders[i]), savedNames(photos.mid(i, 1)));
    // For the row with one collection this is 2 of the 3 photos, which proves that Family's album
    // was not fetched.
    QCOMPARE(photoRequests(m_server).size(), folders.size());
    QCOMPARE(window.log().filter(u"Album"_s).size(), folders.size());
    QCOMPARE(window.log().last(), Done);
}

QTEST_GUILESS_MAIN(TestMemberFolders)
#include "tst_MemberFolders.moc"
