// Every kind of gallery address a user pastes, saved whole: curated galleries, group pools,
// site-wide tags, searches, archives, and a page of no kind.
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// Rows that name this member by id spell it out as 12345678@N00 in their addresses, so a change of
// the fake's id must be carried into them too.
const QString Nsid = QString::fromLatin1(FakeApi::Nsid);
// Also written out in the address of the group rows that need no lookup, so the two must stay
// equal.
const QString GroupNsid = u"1234567@N20"_s;
// The bare id as it stands in a gallery's address. galleryIdLookedUpAfterNotFound puts a prefix
// before it to get the longer form.
const QString GalleryId = u"72157720000000002"_s;

// The model a page of each kind carries.
enum class PageShape { Album, CuratedGallery, Photos };

// The count reaches only the album and curated gallery models. A Photos page is built without one,
// whatever the caller passes, so its tests can expect no total taken from the page.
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

// Registers the enum as a metatype so that a QTest column can carry it. It stands outside the
// unnamed namespace because the macro specialises a Qt template in the global one.
Q_DECLARE_METATYPE(PageShape)

class TestGalleryKinds : public ListingTestCase
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data, so the
    // names of a pair must change together.
    void eachKindListedWhole_data();
    void eachKindListedWhole();
    void galleryIdLookedUpAfterNotFound();
    void searchEndsWhereTheApiDoes();
    void apiRefusingLeavesThePages_data();
    void apiRefusingLeavesThePages();
    void addressOfNoKind();

private:
    // Serves the photos at their sizes and a page at path (with its og:url's gallery and that
    // gallery's page 2 the same) listing the first pageCount of them.
    void serveGallery(const QString &path, const QString &ogUrl, const QList<SitePhoto> &photos,
                      int pageCount, PageShape shape, int count);
};

// Every photo can be downloaded, even those the page leaves out, so a job that learns of the
// others from the API can save them as well.
void TestGalleryKinds::serveGallery(const QString &path, const QString &ogUrl,
                                    const QList<SitePhoto> &photos, int pageCount, PageShape shape,
                                    int count)
{
    servePhotos(photos);
    // The model is built from this same cut while the count stays whole: with 60 photos and a
    // pageCount of 25, an album's page shows 25 and states 60.
    const QList<SitePhoto> shown = photos.mid(0, pageCount);
    // The key written into the page is the one eachKindListedWhole expects back in every API call.
    servePage(
        path, ogUrl,
        galleryPage(host(), site(ogUrl), shown, modelOf(shape, host(), shown, count), siteKey()));
}

void TestGalleryKinds::eachKindListedWhole_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<PageShape>("shape");
    QTest::addColumn<QString>("subject"); // as the fake API lists it
    // In the order they are called. The last must be the listing itself, since the test registers
    // the photos under that method.
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("parameters"); // name, value, each; an empty value: absent

    const QString pool = u"flickr.groups.pools.getPhotos"_s;
    // The empty value after user_id demands that the parameter be absent: the address names a
    // member, but the gallery's id alone selects the photos.
    QTest::newRow("a curated gallery")
        << u"photos/someone/galleries/"_s + GalleryId + u'/'
        << u"photos/someone/galleries/"_s + GalleryId << PageShape::CuratedGallery << GalleryId
        << QStringList{u"flickr.galleries.getPhotos"_s}
        << QStringList{u"gallery_id"_s, GalleryId, u"user_id"_s, QString()};
    // The address gives only a name, so a lookup has to turn it into the group's id before the
    // pool can be listed.
    QTest::newRow("a group's pool by its name")
        << u"groups/night-sky/pool/"_s << u"groups/night-sky/pool"_s << PageShape::Photos
        << GroupNsid << QStringList{u"flickr.urls.lookupGroup"_s, pool}
        << QStringList{u"group_id"_s, GroupNsid};
    // The id is in the address, so no lookup is allowed. Although page 2 was pasted, the listing
    // still has to start at photo 1.
    QTest::newRow("a group by its NSID, page 2 pasted")
        << u"groups/1234567@N20/page2/"_s << u"groups/1234567@N20"_s << PageShape::Photos
        << GroupNsid << QStringList{pool} << QStringList{u"group_id"_s, GroupNsid};
    // The subject opens with a space because the member's place before the tags is empty. The %20
    // of the address has to arrive in the tags parameter as a plain space.
    QTest::newRow("a tag of the whole site")
        << u"photos/tags/night%20sky/"_s << u"photos/tags/night%20sky"_s << PageShape::Photos
        << u" night sky"_s << QStringList{u"flickr.photos.search"_s}
        << QStringList{u"tags"_s, u"night sky"_s, u"user_id"_s, QString()};
    // The page states 60 photos and shows 25, so the other 35 can only come from the API.
    QTest::newRow("an album whose page shows the whole count but not every photo")
        << AlbumPath << AlbumOgUrl << PageShape::Album << AlbumId
        << QStringList{u"flickr.photosets.getPhotos"_s} << QStringList{u"photoset_id"_s, AlbumId};
    // The kinds whose page's og:url leaves out what the address names: the address given is
    // the gallery.
    QTest::newRow("one member's photos in a group's pool, both by name")
        << u"groups/night-sky/pool/someone/"_s << u"groups/night-sky/pool"_s << PageShape::Photos
        << GroupNsid + u" user_id="_s + Nsid
        << QStringList{u"flickr.urls.lookupGroup"_s, u"flickr.urls.lookupUser"_s, pool}
        << QStringList{u"group_id"_s, GroupNsid, u"user_id"_s, Nsid};
    const QString search = u"flickr.photos.search"_s;
    // The query is decoded before it is passed on: northern+lights becomes "northern lights",
    // 4%2C5 becomes "4,5" and 12345678%40N00 becomes the member's id. With no tags in the address,
    // none may be sent.
    QTest::newRow("a search, its query kept as given")
        << u"search/?text=northern+lights&license=4%2C5&user_id=12345678%40N00&sort=relevance"_s
        << u"search"_s << PageShape::Photos << Nsid + u"  text=northern lights license=4,5"_s
        << QStringList{search}
        << QStringList{u"text"_s, u"northern lights"_s, u"license"_s, u"4,5"_s, u"user_id"_s, Nsid,
                       u"sort"_s, u"relevance"_s,       u"tags"_s,    QString()};
    // Both dates are part of the subject the listing is registered under, and the later one is
    // compared again as a parameter.
    QTest::newRow("a search by tags, between two dates taken")
        << u"search/?tags=aurora&min_taken_date=2020-01-01&max_taken_date=2020-12-31"_s
        << u"search"_s << PageShape::Photos
        << u" aurora min_taken_date=2020-01-01 max_taken_date=2020-12-31"_s << QStringList{search}
        << QStringList{u"tags"_s, u"aurora"_s, u"max_taken_date"_s, u"2020-12-31"_s};
    const QString explore = u"flickr.interestingness.getList"_s;
    // Without a day in the address no date may be sent, and the subject is empty.
    QTest::newRow("Explore today")
        << u"explore/"_s << u"explore"_s << PageShape::Photos << QString() << QStringList{explore}
        << QStringList{u"date"_s, QString()};
    // The three parts of the path are joined into one date, here a leap day: 2024/02/29 gives
    // 2024-02-29.
    QTest::newRow("Explore of a day")
        << u"explore/2024/02/29/"_s << u"explore"_s << PageShape::Photos << u" date=2024-02-29"_s
        << QStringList{explore} << QStringList{u"date"_s, u"2024-02-29"_s};
    const QString stream = u"flickr.people.getPhotos"_s;
    // A month becomes its first and last second: 2019/02 runs from 2019-02-01 00:00:00 to
    // 2019-02-28 23:59:59, February having 28 days that year. The bounds are on the date taken, so
    // no upload date may be sent.
    QTest::newRow("a month of a member's archive by date taken")
        << u"photos/12345678@N00/archives/date-taken/2019/02/"_s << u"photos/12345678@N00"_s
        << PageShape::Photos
        << Nsid + u" min_taken_date=2019-02-01 00:00:00 max_taken_date=2019-02-28 23:59:59"_s
        << QStringList{stream} << QStringList{u"user_id"_s, Nsid, u"min_upload_date"_s, QString()};
    // The same for a whole year, this time with bounds on the upload date and none on the date
    // taken.
    QTest::newRow("a year of a member's archive by date posted")
        << u"photos/12345678@N00/archives/date-posted/2020/"_s << u"photos/12345678@N00"_s
        << PageShape::Photos
        << Nsid + u" min_upload_date=2020-01-01 00:00:00 max_upload_date=2020-12-31 23:59:59"_s
        << QStringList{stream} << QStringList{u"min_taken_date"_s, QString()};
    QTest::newRow("a member's profile: the photostream")
        << u"people/12345678@N00/"_s << u"people/12345678@N00"_s << PageShape::Photos << Nsid
        << QStringList{stream} << QStringList{u"user_id"_s, Nsid};
    // The photo named after "with" does not narrow the gallery: the subject is the member alone
    // and all 60 photos are expected.
    QTest::newRow("the photostream from one of its photos")
        << u"photos/12345678@N00/with/51000000005/"_s << u"photos/12345678@N00/with/51000000005"_s
        << PageShape::Photos << Nsid << QStringList{stream} << QStringList{u"user_id"_s, Nsid};
}

// The page shows 25 of the 60 photos, so saving all 60 proves that the listing came from the API
// and not from the page.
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
    // Only the last method returns photos. The group and the member are set for every row, and the
    // comparison of methods below shows which rows may look them up.
    m_api->setListing(methods.last(), subject, photos);
    m_api->setGroup(site(u"groups/night-sky/"_s), GroupNsid);
    m_api->setMember(site(u"photos/someone/"_s), Nsid);

    const FakeWindow &window = runAt(site(address));
    QCOMPARE(window.log(), (QStringList{Reading, u"Listing photos 1 to 60 of 60"_s} +
                            downloadingLines(photos) + QStringList{siteLimitLine(60), Done}));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(photoRequests(m_server).size(), photos.size()); // one request a photo
    // Compares number and order, so a needless lookup or a second call for the listing fails the
    // row.
    QCOMPARE(m_api->methods(), methods);
    const QUrlQuery &listing = m_api->calls().last();
    // Steps through pairs of name and value. An absent parameter reads as an empty string, so the
    // second comparison holds for the rows that demand absence too.
    for (qsizetype i = 0; i + 1 < parameters.size(); i += 2) {
        QCOMPARE(listing.hasQueryItem(parameters[i]), !parameters[i + 1].isEmpty());
        QCOMPARE(listing.queryItemValue(parameters[i], QUrl::FullyDecoded), parameters[i + 1]);
    }
    // All 60 photos fit into one answer of 500, which is why the log above has a single listing
    // line.
    QCOMPARE(listing.queryItemValue(u"per_page"_s), u"500"_s);
    for (const QUrlQuery &call : m_api->calls())
        QCOMPARE(call.queryItemValue(u"api_key"_s), siteKey());
    // The listing made the walk needless: page 2 is read only when it was the address given.
    QCOMPARE(requestsOf(ogUrl + u"/page2/"_s), address == ogUrl + u"/page2/"_s ? 1 : 0);
}

// The photos are known only under the longer id. The bare one finds nothing, a lookup by the
// gallery's address gives the longer one, and the listing is asked for again with that.
void TestGalleryKinds::galleryIdLookedUpAfterNotFound()
{
    const QString gallery = u"photos/someone/galleries/"_s + GalleryId;
    const QString longId = u"12345678-"_s + GalleryId;
    const QList<SitePhoto> photos = makePhotos(28);
    serveGallery(gallery + u'/', gallery, photos, 25, PageShape::CuratedGallery, 28);
    m_api->setListing(u"flickr.galleries.getPhotos"_s, longId, photos);
    m_api->setGallery(site(gallery + u'/'), longId);

    const FakeWindow &window = runAt(site(gallery + u'/'));
    QCOMPARE(m_api->methods(),
             (QStringList{u"flickr.galleries.getPhotos"_s, u"flickr.urls.lookupGallery"_s,
                          u"flickr.galleries.getPhotos"_s}));
    // Calls 0 and 2 are the two listings, with the lookup between them.
    QCOMPARE(m_api->calls()[0].queryItemValue(u"gallery_id"_s), GalleryId);
    QCOMPARE(m_api->calls()[2].queryItemValue(u"gallery_id"_s), longId);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().last(), Done);
    // The second listing brought all 28 photos, so the first refusal must leave no line about a
    // shortfall.
    QVERIFY(window.log().filter(u"Found"_s).isEmpty());
}

void TestGalleryKinds::searchEndsWhereTheApiDoes()
{
    // Eight answers of 500 are the 4,000 photos a search gives: no ninth is asked for.
    const QList<SitePhoto> photos = makePhotos(30);
    // The page shows 2 photos and, being of the Photos shape, takes no count, so the -1 goes
    // unused.
    serveGallery(u"photos/tags/sunset/"_s, u"photos/tags/sunset"_s, photos, 2, PageShape::Photos,
                 -1);
    // Two photos an answer keep the test small: eight answers give 16 of the 30.
    m_api->setPerPageCap(2);
    m_api->setListing(u"flickr.photos.search"_s, u" sunset"_s, photos);

    const FakeWindow &window = runAt(site(u"photos/tags/sunset/"_s));
    QCOMPARE(m_api->calls().size(), 8);
    QCOMPARE(m_api->calls().last().queryItemValue(u"page"_s), u"8"_s);
    // The eighth answer starts after 7 x 2 photos, hence 15 to 16.
    QCOMPARE(window.log().filter(u"Listing photos"_s).last(), u"Listing photos 15 to 16 of 30"_s);
    // A listing short of its count leaves the rest to the pages, which bring nothing new here.
    QCOMPARE(requestsOf(u"photos/tags/sunset/page2/"_s), 1);
    // The two photos on the page are among these 16, so reading the pages adds no name.
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 16)));
    // The 30 is the API's total, as the page states none.
    QCOMPARE(window.log().mid(window.log().size() - 3),
             (QStringList{u"Found 16 of 30 photos."_s, siteLimitLine(16), Done}));
}

void TestGalleryKinds::apiRefusingLeavesThePages_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<PageShape>("shape");
    QTest::addColumn<QString>("found"); // the shortfall line; empty where no count is known

    QTest::newRow("an album, its count on the page")
        << AlbumOgUrl << PageShape::Album << u"Found 25 of 60 photos."_s;
    QTest::newRow("a curated gallery, its own count, not its owner's stream")
        << u"photos/someone/galleries/"_s + GalleryId << PageShape::CuratedGallery
        << u"Found 25 of 60 photos."_s;
    // A Photos page has no count to fall short of, so no "Found" line is expected here or in the
    // two rows below.
    QTest::newRow("a group's pool, no count on its page")
        << u"groups/1234567@N20/pool"_s << PageShape::Photos << QString();
    QTest::newRow("a tag of the whole site")
        << u"photos/tags/sunset"_s << PageShape::Photos << QString();
    QTest::newRow("favourites") << u"photos/12345678@N00/favorites"_s << PageShape::Photos
                                << QString();
}

// With the API failing, only the pages are left. Page 2 repeats page 1, so the walk ends with the
// 25 photos shown there.
void TestGalleryKinds::apiRefusingLeavesThePages()
{
    QFETCH(QString, address);
    QFETCH(PageShape, shape);
    QFETCH(QString, found);

    const QList<SitePhoto> photos = makePhotos(60);
    serveGallery(address + u'/', address, photos, 25, shape, 60);
    // Ten failures are queued although one call is expected, so that a repeated call would fail as
    // well and show in the count below.
    m_api->failNext(Route{500, "busy", {}, ReplyMode::Normal, 0, 429, {}, 0}, 10);

    const FakeWindow &window = runAt(site(address + u'/'));
    QCOMPARE(m_api->calls().size(), 1);
    QVERIFY(window.messages().isEmpty());
    QVERIFY(window.log().contains(u"Reading Flickr URL (page2)"_s));
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 25)));
    QCOMPARE(window.log().filter(u"Found"_s), found.isEmpty() ? QStringList() : QStringList{found});
    QCOMPARE(window.log().last(), Done);
}

// A page the table knows no kind of, listing no photo: the kinds there are, and nothing saved.
void TestGalleryKinds::addressOfNoKind()
{
    const QString address = u"photos/someone/people/"_s;
    // Served directly and not through serveGallery, as there is neither a photo nor a second page
    // to offer.
    m_server.serve(u'/' + address.toUtf8(),
                   galleryPage(host(), site(address), {}, photosModel(host(), {}), siteKey()));

    const FakeWindow &window = runAt(site(address));
    QCOMPARE(window.messageTexts().size(), 1);
    const QStringList lines = window.messageTexts().first().split(u"\r\n"_s);
    QCOMPARE(lines.first(), u"Cannot find any photos: the address is of no kind this software "
                            "supports, which are:"_s);
    // One line for each kind but one, and two more, of which the opening sentence is the first.
    // Adding a kind moves the expected number by itself.
    QCOMPARE(lines.size(), 2 + int(GalleryKindCount) - 1);
    // The 11 is the place of searches in the message, so a kind inserted before them changes this
    // line.
    QVERIFY(lines.contains(u"11. By search: "_s + m_settings.examplePrefix + u"search/"_s));
    // The page does carry the site's key, so it is the unknown kind that keeps the API from being
    // asked.
    QVERIFY(m_api->calls().isEmpty());
    QVERIFY(folderEntries(folder()).isEmpty());
}

QTEST_GUILESS_MAIN(TestGalleryKinds)
#include "tst_GalleryKinds.moc"
