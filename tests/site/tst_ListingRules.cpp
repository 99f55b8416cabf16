// The rules of listing a gallery as a whole: its identity, the page's key, the API's answers
// and the order of a listed photo's sizes.
#include "AlbumFolder.h"
#include "ApiAnswer.h"
#include "GalleryIdentity.h"
#include "JsonCursor.h"
#include "ListedPhoto.h"
#include "PageModel.h"
#include "PhotoPageView.h"
#include "TodaysSite.h"
#include "UploadWindows.h"
#include "VideoStreams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Qt Test stores table columns by meta type, so these enums are registered for use in addColumn
// and QFETCH. The macro specialises a template of Qt's own, so it has to stand at global scope,
// outside the namespace below. ListedMedia is not registered; the tables that need it pass it as
// int.
Q_DECLARE_METATYPE(Shutterhoard::GalleryKind)
Q_DECLARE_METATYPE(ApiAnswer::Stat)
Q_DECLARE_METATYPE(Shutterhoard::Lookup)

namespace {

const QString P = u"https://www.flickr.com/"_s;

// QJsonObject keeps its keys sorted, so in answers built here "photos" and "photoset" are written
// before "stat". The reader therefore meets the list before it knows whether the call succeeded.
// The hand-written answers further down also cover the other order.
QByteArray answerOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The total and the pages are JSON values, not integers, so that a row can send them as text,
// negative or far too large. The defaults are not tied to the number of photos passed: a single
// entry still comes with a total of 2, which is why many rows expect 2.
QJsonObject photosAnswer(const QJsonArray &photos, const QJsonValue &total = 2,
                         const QJsonValue &pages = 1)
{
    return {{u"photos"_s, QJsonObject{{u"page"_s, 1},
                                      {u"pages"_s, pages},
                                      {u"perpage"_s, 500},
                                      {u"total"_s, total},
                                      {u"photo"_s, photos}}},
            {u"stat"_s, u"ok"_s}};
}

// Flattens the photos into one list that a single QCOMPARE can check: a photo "7" with two sizes
// gives three strings, the name and then both addresses. Nothing separates one photo from the
// next, so an unexpected extra photo shows up as extra strings. No photos give an empty list.
QStringList namesAndSizes(const QList<ListedPhoto> &photos)
{
    QStringList found;
    for (const ListedPhoto &photo : photos)
        found += QStringList{photo.name} + photo.sizes;
    return found;
}

} // namespace

// Qt Test finds the private slots through the meta object and runs a slot once for each row that
// the slot of the same name plus "_data" has added. A misspelt pair would leave the test without
// its table. The two slots without a table run once. The class has no fields, so no row depends on
// what another row did.
class TestListingRules : public QObject
{
    Q_OBJECT

private slots:
    void galleryIdentity_data();
    void galleryIdentity();
    void imageAddress_data();
    void imageAddress();
    void addressParameters_data();
    void addressParameters();
    void searchLeftOut_data();
    void searchLeftOut();
    void searchedUploads_data();
    void searchedUploads();
    void nsid_data();
    void nsid();
    void siteKey_data();
    void siteKey();
    void jsonCursorChecksWhatItSkips_data();
    void jsonCursorChecksWhatItSkips();
    void jsonCursorReadsValues();
    void sizeOrder_data();
    void sizeOrder();
    void siteLimit_data();
    void siteLimit();
    void listingAnswer_data();
    void listingAnswer();
    void longAnswerLetsTheWindowAnswer();
    void listingWrapper_data();
    void listingWrapper();
    void lookupAnswer_data();
    void lookupAnswer();
    void albumListAnswer_data();
    void albumListAnswer();
    void sizesAnswer_data();
    void sizesAnswer();
    void mediaOfEachListing_data();
    void mediaOfEachListing();
    void photoPageView_data();
    void photoPageView();
    void streamInfoAnswer_data();
    void streamInfoAnswer();
    void videoFileNames_data();
    void videoFileNames();
    void modelCountsOwnEntries_data();
    void modelCountsOwnEntries();
    void albumFolderNames_data();
    void albumFolderNames();
};

void TestListingRules::galleryIdentity_data()
{
    using Kind = GalleryKind;
    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    // What the address carries: member, album, gallery, group, tag, photo.
    QTest::addColumn<QStringList>("parts");

    // Builds the six expected strings in the order given for the column. Index 0 is taken by the
    // member, so a value is written only for a positive index: ("someone", 1, "72157") gives
    // "someone", "72157" and four empty strings. A null QString compares equal to an empty one, so
    // parts left untouched match either.
    const auto member = [](const QString &name, int at = 0, const QString &value = QString()) {
        QStringList parts(6);
        parts[0] = name;
        if (at > 0)
            parts[at] = value;
        return parts;
    };
    QTest::newRow("photostream") << u"photos/someone/"_s << Kind::Photostream
                                 << member(u"someone"_s);
    // The page number is not among the parts, so page 3 of a stream has the same identity as the
    // stream itself.
    QTest::newRow("photostream page")
        << u"photos/someone/page3/"_s << Kind::Photostream << member(u"someone"_s);
    QTest::newRow("photostream with a query")
        << u"photos/someone/?ytcheck=1#top"_s << Kind::Photostream << member(u"someone"_s);
    QTest::newRow("album") << u"photos/someone/albums/72157/"_s << Kind::Album
                           << member(u"someone"_s, 1, u"72157"_s);
    // Covers three things at once: "sets" means the same as "albums", the member may be an NSID in
    // place of a path alias, and the last slash may be absent.
    QTest::newRow("set, as og:url names albums")
        << u"photos/12345678@N00/sets/72157"_s << Kind::Album
        << member(u"12345678@N00"_s, 1, u"72157"_s);
    QTest::newRow("album page") << u"photos/someone/albums/72157/page2/"_s << Kind::Album
                                << member(u"someone"_s, 1, u"72157"_s);
    QTest::newRow("a member's albums")
        << u"photos/someone/albums/"_s << Kind::MemberAlbums << member(u"someone"_s);
    // The word "page2" stands where an album's id would be. It has to be read as a page of the
    // list, not as an id that is no number, which would give Other.
    QTest::newRow("a member's sets, page 2")
        << u"photos/someone/sets/page2/"_s << Kind::MemberAlbums << member(u"someone"_s);
    QTest::newRow("favourites") << u"photos/someone/favorites/"_s << Kind::Favourites
                                << member(u"someone"_s);
    QTest::newRow("a member's tag, decoded")
        << u"photos/someone/tags/red%20sky/"_s << Kind::MemberTag
        << member(u"someone"_s, 4, u"red sky"_s);
    // Here "tags" stands where a member's name usually does. The row expects an empty member and
    // "sunset" at index 4, so this form must be told apart before the second part is taken for a
    // member.
    QTest::newRow("a tag of the whole site")
        << u"photos/tags/sunset/page4/"_s << Kind::SiteTag << member(QString(), 4, u"sunset"_s);
    QTest::newRow("a curated gallery")
        << u"photos/someone/galleries/72157/"_s << Kind::CuratedGallery
        << member(u"someone"_s, 2, u"72157"_s);
    QTest::newRow("a group's pool") << u"groups/night-sky/pool/page2/"_s << Kind::GroupPool
                                    << member(QString(), 3, u"night-sky"_s);
    QTest::newRow("a group by its NSID")
        << u"groups/1234567@N20/"_s << Kind::GroupPool << member(QString(), 3, u"1234567@N20"_s);
    QTest::newRow("a single photo") << u"photos/someone/51234567890/"_s << Kind::SinglePhoto
                                    << member(u"someone"_s, 5, u"51234567890"_s);
    // The album that the photo was opened from is dropped: index 1 stays empty and only the
    // photo's id is kept, so the address means one photo and not the album around it.
    QTest::newRow("a photo in an album")
        << u"photos/someone/51234567890/in/album-72157/"_s << Kind::SinglePhoto
        << member(u"someone"_s, 5, u"51234567890"_s);
    // A refused address leaves nothing behind. The path does name the member "someone", yet all
    // six strings are expected empty, so a caller that gets Other finds no half-filled identity.
    QTest::newRow("album id that is no number")
        << u"photos/someone/albums/x1/"_s << Kind::Other << QStringList(6);
    QTest::newRow("a gallery id that is no number")
        << u"photos/someone/galleries/x/"_s << Kind::Other << QStringList(6);
    QTest::newRow("photos alone") << u"photos/"_s << Kind::Other << QStringList(6);
    QTest::newRow("tags without a tag") << u"photos/tags/"_s << Kind::Other << QStringList(6);
    QTest::newRow("a page that is no gallery")
        << u"photos/someone/people/"_s << Kind::Other << QStringList(6);
    // Being all digits is not enough for an id, since its length is bounded as well. The row shows
    // that 31 digits are too many; it does not show the longest length that is taken.
    QTest::newRow("an id of 31 digits")
        << u"photos/someone/albums/"_s + QString(31, u'7') << Kind::Other << QStringList(6);
    // The id is found by its name in the query and not by its place, as "rb=1" comes before it. No
    // member is known from such an address, so only index 5 is filled.
    QTest::newRow("a photo's old address by its id")
        << u"photo.gne?rb=1&id=51234567890"_s << Kind::PhotoById
        << member(QString(), 5, u"51234567890"_s);
    // The parameter's name has to match as a whole. A search for the text "id" at the start of an
    // item would take "ids" for it and return a photo that the address does not name.
    QTest::newRow("a photo's old address without an id")
        << u"photo.gne?ids=51234567890"_s << Kind::Other << QStringList(6);
    QTest::newRow("a photo's old address by no number")
        << u"photo.gne?id=5123x"_s << Kind::Other << QStringList(6);
    // The pass's code belongs to none of the six parts compared here, so this row checks the kind
    // and the member only. The next row shows that the code must still be there for the kind to be
    // given.
    QTest::newRow("a guest pass") << u"gp/12345678@N00/Z4x8Kq"_s << Kind::GuestPass
                                  << member(u"12345678@N00"_s);
    QTest::newRow("a guest pass without its code")
        << u"gp/12345678@N00/"_s << Kind::Other << QStringList(6);
}

// A photo's file on the photo host, in each of its forms, names that photo by its id; on the
// site, or anything but a photo's file, it names none.
void TestListingRules::imageAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("photoId"); // empty: no image address

    const QString live = u"https://live.staticflickr.com/"_s;
    QTest::newRow("a size") << live + u"65535/53279364618_1c790dc03d_b.jpg"_s << u"53279364618"_s;
    // The medium size has no size letter after the secret, so a reader must not insist on one. The
    // query has to be cut off before the file's type is looked at, or the name would seem to end
    // in "jpg?zz=1".
    QTest::newRow("the medium size, with a query")
        << live + u"65535/53279364618_1c790dc03d.jpg?zz=1"_s << u"53279364618"_s;
    QTest::newRow("the download form of a size")
        << live + u"65535/53279364618_1c790dc03d_b_d.jpg"_s << u"53279364618"_s;
    // After the secret, "_d" alone marks a download of the medium size, while "_b_d" in the row
    // above has a size letter before the mark. Both lead to the same photo id.
    QTest::newRow("the download form of the medium size")
        << live + u"65535/53279364618_1c790dc03d_d.jpg"_s << u"53279364618"_s;
    QTest::newRow("an original in PNG")
        << live + u"65535/53279364618_9f8e7d6c5b_o.png"_s << u"53279364618"_s;
    // The photo host handed to identifyGallery is an https address, but the same host over http is
    // still accepted.
    QTest::newRow("over http") << u"http://live.staticflickr.com/7/123_abc.jpg"_s << u"123"_s;
    QTest::newRow("a farm of staticflickr.com")
        << u"https://farm66.staticflickr.com/65535/53279364618_1c790dc03d_z.jpg"_s
        << u"53279364618"_s;
    QTest::newRow("a farm of static.flickr.com, over http")
        << u"http://farm1.static.flickr.com/2/1418878_1e92283336_m.jpg"_s << u"1418878"_s;
    // These addresses have two number folders, 9 and 8596, where the other forms have one. The
    // file name after them is read in the same way.
    QTest::newRow("a c host, the farm before the server")
        << u"https://c1.staticflickr.com/9/8596/53279364618_1c790dc03d_b.jpg"_s << u"53279364618"_s;
    // Host names do not depend on case, so a comparison that did would lose this address.
    QTest::newRow("a host in capitals")
        << u"https://FARM5.STATICFLICKR.COM/4521/53279364618_1c790dc03d.jpg"_s << u"53279364618"_s;
    QTest::newRow("no server") << live + u"53279364618_1c790dc03d_b.jpg"_s << QString();
    QTest::newRow("a server that is no number")
        << live + u"x/53279364618_1c790dc03d_b.jpg"_s << QString();
    QTest::newRow("no secret") << live + u"65535/53279364618.jpg"_s << QString();
    QTest::newRow("no photo type") << live + u"65535/53279364618_1c790dc03d_b.mp4"_s << QString();
    QTest::newRow("a video's stream")
        << live + u"video/53279364618/1c790dc03d/orig.mp4"_s << QString();
    // The host has to match up to its end. This one begins like a farm's host but goes on with
    // ".example", so it belongs to another domain.
    QTest::newRow("a farm of another host")
        << u"https://farm5.staticflickr.com.example/4521/53279364618_1c790dc03d.jpg"_s << QString();
    QTest::newRow("an older host that is no farm")
        << u"https://www.staticflickr.com/4521/53279364618_1c790dc03d.jpg"_s << QString();
    QTest::newRow("on the site") << P + u"65535/53279364618_1c790dc03d_b.jpg"_s << QString();
}

void TestListingRules::imageAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, photoId);

    // The photo host is the third argument and is given in full, with its scheme and last slash.
    // The older hosts in the table are recognised beside it, although none of them begins with
    // this address.
    const GalleryIdentity image = identifyGallery(address, P, u"https://live.staticflickr.com/"_s);
    // An empty photoId in a row stands for "not a photo's file", so one column decides both the
    // expected kind and the expected id.
    QCOMPARE(image.kind, photoId.isEmpty() ? GalleryKind::Other : GalleryKind::ImageAddress);
    QCOMPARE(image.photoId, photoId);
    // Without a photo host, no address is of it.
    QCOMPARE(identifyGallery(address, P).kind, GalleryKind::Other);
    // It leads to the photo by the photo's old address.
    if (!photoId.isEmpty())
        QCOMPARE(identifyGallery(followedAddress(image, address, P), P).photoId, photoId);
}

void TestListingRules::galleryIdentity()
{
    QFETCH(QString, path);
    QFETCH(GalleryKind, kind);
    QFETCH(QStringList, parts);

    const GalleryIdentity gallery = identifyGallery(P + path, P);
    QCOMPARE(gallery.kind, kind);
    // The order of this list has to stay the same as the order written down for the column in the
    // data function. Swapping two fields here would make rows fail although the identity is right.
    QCOMPARE((QStringList{gallery.member, gallery.albumId, gallery.galleryId, gallery.group,
                          gallery.tag, gallery.photoId}),
             parts);
    // Each row's path is tried a second time on a host that merely starts like the site's.
    // Whatever kind the path has on the site, it must come out as Other there.
    QCOMPARE(identifyGallery(u"https://www.flickr.com.example/"_s + path, P).kind,
             GalleryKind::Other);
}

void TestListingRules::addressParameters_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<GalleryKind>("kind");
    // Names and values alternate in one flat list, because a list of strings is simple to write in
    // a row and prints readably when a comparison fails.
    QTest::addColumn<QStringList>("parameters"); // name, value, each

    using Kind = GalleryKind;
    const QString taken = u"photos/someone/archives/date-taken/"_s;
    // A day becomes a span with both ends included: from 00:00:00 to 23:59:59 of the same date.
    // Longer spans follow the same pattern, from the first second of their first day to the last
    // second of their last.
    QTest::newRow("a day taken") << taken + u"2019/06/15/"_s << Kind::TakenArchive
                                 << QStringList{u"min_taken_date"_s, u"2019-06-15 00:00:00"_s,
                                                u"max_taken_date"_s, u"2019-06-15 23:59:59"_s};
    // The month is written as "6" but comes out as "06", and the span ends on June 30, so the
    // length of the month is worked out and not assumed to be 31. The page is not part of the
    // span.
    QTest::newRow("a month taken, one digit, page 2")
        << taken + u"2019/6/page2/"_s << Kind::TakenArchive
        << QStringList{u"min_taken_date"_s, u"2019-06-01 00:00:00"_s, u"max_taken_date"_s,
                       u"2019-06-30 23:59:59"_s};
    // 2024 is a leap year, so February ends on the 29th. The explore row for 2023/02/29 below is
    // the counterpart: that day does not exist, and the address is refused.
    QTest::newRow("February of a leap year posted")
        << u"photos/someone/archives/date-posted/2024/02/"_s << Kind::PostedArchive
        << QStringList{u"min_upload_date"_s, u"2024-02-01 00:00:00"_s, u"max_upload_date"_s,
                       u"2024-02-29 23:59:59"_s};
    QTest::newRow("a year posted")
        << u"photos/someone/archives/date-posted/2019"_s << Kind::PostedArchive
        << QStringList{u"min_upload_date"_s, u"2019-01-01 00:00:00"_s, u"max_upload_date"_s,
                       u"2019-12-31 23:59:59"_s};
    QTest::newRow("a month that is not")
        << taken + u"2019/13/45/"_s << Kind::Other << QStringList();
    QTest::newRow("a day that is not") << u"explore/2023/02/29/"_s << Kind::Other << QStringList();
    QTest::newRow("Explore of month 00")
        << u"explore/2026/00/15/"_s << Kind::Other << QStringList();
    QTest::newRow("Explore of day 00") << u"explore/2026/01/00/"_s << Kind::Other << QStringList();
    // A month of 00 must be refused and not treated as a month left out. Code that uses 0 for "not
    // given" would turn this address into the whole year 2026.
    QTest::newRow("a month 00 taken") << taken + u"2026/00/"_s << Kind::Other << QStringList();
    QTest::newRow("a day 0 posted")
        << u"photos/someone/archives/date-posted/2026/01/0/"_s << Kind::Other << QStringList();
    QTest::newRow("a year of two digits") << taken + u"19/"_s << Kind::Other << QStringList();
    // The value 015 is 15 as a number, and 15 June exists, so the count of digits has to be
    // checked apart from the number itself.
    QTest::newRow("a day of three digits")
        << taken + u"2019/06/015/"_s << Kind::Other << QStringList();
    QTest::newRow("Explore of a day")
        << u"explore/2024/06/01/"_s << Kind::Explore << QStringList{u"date"_s, u"2024-06-01"_s};
    // Without a day in the address no date parameter is sent at all. The test expects an empty
    // list and not today's date filled in.
    QTest::newRow("Explore today") << u"explore/"_s << Kind::Explore << QStringList();
    // The address gives sort, tags, text, license, while the expected order is text, tags,
    // license, sort. Decoding is checked too: in "a+b%2Bc" the plus is a blank and %2B is a plus,
    // which gives "a b+c".
    QTest::newRow("a search: the items it takes, decoded, in the row's order")
        << u"search/?sort=relevance&tags=red%20sky&text=a+b%2Bc&license=4%2C5#top"_s << Kind::Search
        << QStringList{u"text"_s,    u"a b+c"_s, u"tags"_s, u"red sky"_s,
                       u"license"_s, u"4,5"_s,   u"sort"_s, u"relevance"_s};
    // The fragment has to be cut off before the query is split at "&". Otherwise "tags=y" would
    // count as a parameter, although it stands after the "#".
    QTest::newRow("a search's fragment is no part of its query")
        << u"search/?text=x#&tags=y"_s << Kind::Search << QStringList{u"text"_s, u"x"_s};
    QTest::newRow("a query on a kind that takes none")
        << u"photos/someone/?text=x"_s << Kind::Photostream << QStringList();
    // After "pool" there may be a member or a page. "page2" has to be read as a page, or the whole
    // pool would shrink to the photos of a member with that name. The next row has both, a member
    // and then a page.
    QTest::newRow("a group's pool, page 2, is not one member's")
        << u"groups/night-sky/pool/page2/"_s << Kind::GroupPool << QStringList();
    QTest::newRow("a member's part of a pool")
        << u"groups/night-sky/pool/someone/page3/"_s << Kind::MemberPool << QStringList();
    QTest::newRow("a profile") << u"people/someone/"_s << Kind::Photostream << QStringList();
    QTest::newRow("a stream from a photo")
        << u"photos/someone/with/51234567890/"_s << Kind::Photostream << QStringList();
    QTest::newRow("a member's galleries, page 2")
        << u"photos/someone/galleries/page2/"_s << Kind::MemberGalleries << QStringList();
    QTest::newRow("all of a member's collections")
        << u"photos/someone/collections/"_s << Kind::Collections << QStringList();
    QTest::newRow("a collection id that is no number")
        << u"photos/someone/collections/x/"_s << Kind::Other << QStringList();
}

void TestListingRules::addressParameters()
{
    QFETCH(QString, path);
    QFETCH(GalleryKind, kind);
    QFETCH(QStringList, parameters);

    const GalleryIdentity gallery = identifyGallery(P + path, P);
    QCOMPARE(gallery.kind, kind);
    QStringList given;
    for (const auto &[name, value] : gallery.parameters)
        given << name << value;
    // Comparing the flat list checks names, values and order together, and a parameter too many
    // fails as well.
    QCOMPARE(given, parameters);
}

void TestListingRules::searchLeftOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("passed"); // names

    // "view_all" stands twice in the address with different values and is reported once, at its
    // first place. Only names are reported, not their values. The one item that the search takes,
    // "text", goes through all the same.
    QTest::newRow("the call's own, each once, in the address's order")
        << u"search/?view_all=1&text=a&api_key=k&view_all=2&per_page=1&extras=url_o"_s
        << QStringList{u"view_all"_s, u"api_key"_s, u"per_page"_s, u"extras"_s}
        << QStringList{u"text"_s};
    // Once decoded, this item's name is "tags&per_page=1". It has to be treated as one unknown
    // name and left out. If it were passed on undivided but unencoded, the call would gain a
    // per_page that nobody checked.
    QTest::newRow("a name that smuggles another, decoded")
        << u"search/?tags%26per_page%3D1=x&text=a"_s << QStringList{u"tags&per_page=1"_s}
        << QStringList{u"text"_s};
    // An upload date is taken only if it can be read as one. The bad minimum is left out and
    // reported, while the good maximum beside it is kept, so one bad bound does not cost the
    // other.
    QTest::newRow("an upload date that is no date")
        << u"search/?text=a&min_upload_date=yesterday&max_upload_date=2024-06-30"_s
        << QStringList{u"min_upload_date"_s} << QStringList{u"text"_s, u"max_upload_date"_s};
    // No item is left out here, and the names come back in the row's own order: min_upload_date is
    // last in the address but third in the result. Its value is given in Unix seconds, a form that
    // is accepted as well as a written date.
    QTest::newRow("every choice of the search page")
        << u"search/?text=a&tag_mode=all&sort=date-posted-desc&safe_search=2&content_types=0"
           u"&media=photos&color_codes=4&styles=pattern&orientation=square"
           u"&dimension_search_mode=min&height=640&width=640&has_geo=1&in_gallery=1"
           u"&is_commons=1&group_id=34427469792%40N01&min_upload_date=1700000000"_s
        << QStringList()
        << QStringList{u"text"_s,
                       u"tag_mode"_s,
                       u"min_upload_date"_s,
                       u"sort"_s,
                       u"safe_search"_s,
                       u"content_types"_s,
                       u"media"_s,
                       u"color_codes"_s,
                       u"styles"_s,
                       u"orientation"_s,
                       u"dimension_search_mode"_s,
                       u"height"_s,
                       u"width"_s,
                       u"has_geo"_s,
                       u"in_gallery"_s,
                       u"is_commons"_s,
                       u"group_id"_s};
    // The query "&text=a&" has an empty item at both ends. Empty items are skipped in silence,
    // since reporting them would put an empty name among those left out.
    QTest::newRow("an empty item")
        << u"search/?&text=a&"_s << QStringList() << QStringList{u"text"_s};
    // A photostream takes no query, so "view_all" appears in neither list. A name is reported as
    // left out only where the kind reads its query in the first place.
    QTest::newRow("a kind that takes no query says nothing of it")
        << u"photos/someone/?view_all=1"_s << QStringList() << QStringList();
}

void TestListingRules::searchLeftOut()
{
    QFETCH(QString, path);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, passed);

    const GalleryIdentity gallery = identifyGallery(P + path, P);
    QCOMPARE(gallery.leftOut, leftOut);
    QStringList names;
    for (const auto &[name, value] : gallery.parameters)
        names.append(name);
    QCOMPARE(names, passed);
}

void TestListingRules::searchedUploads_data()
{
    QTest::addColumn<QStringList>("parameters"); // name, value, each
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");

    // This has to be the same number that the test function passes as the current time. The two
    // are written separately, so changing one alone breaks the rows that expect the span to end
    // now.
    constexpr qint64 now = 1750000000;
    constexpr qint64 start = UploadWindows::SiteStart;
    QTest::newRow("none: the site's start to now")
        << QStringList{u"text"_s, u"a"_s} << start << now;
    QTest::newRow("Unix seconds") << QStringList{u"min_upload_date"_s, u"1500000000"_s,
                                                 u"max_upload_date"_s, u"1600000000"_s}
                                  << qint64(1500000000) << qint64(1600000000);
    // A date alone counts from midnight in UTC. From 1577836800 to 1609459199 is 31,622,399
    // seconds, which is the 366 days of 2020 less one second, so both ends lie inside the year.
    // Reading the texts in local time would shift both numbers.
    QTest::newRow("a day and a moment, in UTC")
        << QStringList{u"min_upload_date"_s, u"2020-01-01"_s, u"max_upload_date"_s,
                       u"2020-12-31 23:59:59"_s}
        << qint64(1577836800) << qint64(1609459199);
    // A minimum of 1000 lies before the site's start and a maximum of 4000000000 lies after the
    // current time, so both ends are pulled in to the widest span allowed.
    QTest::newRow("within the site's start and now")
        << QStringList{u"min_upload_date"_s, u"1000"_s, u"max_upload_date"_s, u"4000000000"_s}
        << start << now;
    // An unreadable bound is ignored and the default end is used. February 29 does not exist in
    // 2023, and the second text has a "T" between date and time, where the accepted form has a
    // blank.
    QTest::newRow("what is no date bounds nothing")
        << QStringList{u"min_upload_date"_s, u"2023-02-29"_s, u"max_upload_date"_s,
                       u"2020-01-01T00:00:00"_s}
        << start << now;
}

void TestListingRules::searchedUploads()
{
    QFETCH(QStringList, parameters);
    QFETCH(qint64, first);
    QFETCH(qint64, last);

    QList<std::pair<QString, QString>> given;
    // Takes the strings two at a time. The test on i + 1 keeps the loop from reading past the end
    // if a row were to have a name without its value.
    for (qsizetype i = 0; i + 1 < parameters.size(); i += 2)
        given.append({parameters[i], parameters[i + 1]});
    // The namespace has to be written out: inside this class the plain name means the test slot,
    // which hides the free function and takes no arguments.
    const UploadSpan span = Shutterhoard::searchedUploads(given, 1750000000);
    QCOMPARE(span.first, first);
    QCOMPARE(span.last, last);
}

void TestListingRules::nsid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isOne");
    QTest::newRow("an NSID") << u"12345678@N00"_s << true;
    QTest::newRow("a path alias") << u"someone"_s << false;
    // The digits after "N" are counted too: N00 is taken, while N0 is not.
    QTest::newRow("one digit after N") << u"12345678@N0"_s << false;
    QTest::newRow("letters before @") << u"1234a678@N00"_s << false;
    QTest::newRow("nothing before @") << u"@N00"_s << false;
    // The whole text has to be an NSID and not just its beginning. Everything before the slash
    // would pass by itself.
    QTest::newRow("a tail") << u"12345678@N00/x"_s << false;
}

void TestListingRules::nsid()
{
    QFETCH(QString, text);
    QFETCH(bool, isOne);
    QCOMPARE(isNsid(text), isOne);
}

void TestListingRules::siteKey_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    // The key has 32 hexadecimal digits, with small and capital letters mixed, and is expected
    // back exactly as written. Rows that shorten or lengthen it start from this text.
    const QString key = u"0123456789abcdef0123456789ABCDEF"_s;
    QTest::newRow("as pages set it")
        << u"root.YUI_config.flickr.api.site_key = \""_s + key + u"\";"_s << key;
    QTest::newRow("without blanks")
        << u"x;root.YUI_config.flickr.api.site_key=\""_s + key + u"\";"_s << key;
    // "site_key_fetched" begins with "site_key", so the scan has to look at what follows the name.
    // Here the value even has the form of a key, and it still must not be returned.
    QTest::newRow("the fetched time is no key")
        << u"root.YUI_config.flickr.api.site_key_fetched = \""_s + key + u"\";"_s << QString();
    QTest::newRow("31 digits") << u"root.YUI_config.flickr.api.site_key = \""_s + key.chopped(1) +
                                      u"\";"_s
                               << QString();
    // The first 32 digits would make a key by themselves. The closing quote has to follow directly
    // after them, or a longer value would be cut to something that looks right.
    QTest::newRow("33 digits") << u"root.YUI_config.flickr.api.site_key = \""_s + key + u"0\";"_s
                               << QString();
    QTest::newRow("not hexadecimal")
        << u"root.YUI_config.flickr.api.site_key = \""_s + key.chopped(1) + u"g\";"_s << QString();
    QTest::newRow("another config's key")
        << u"root.YUI_config.flickr.printshop.apiKey = \""_s + key + u"\";"_s << QString();
}

void TestListingRules::siteKey()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    // The scan is given the page as a list of lines, with the assignment in the middle, and has to
    // find it without being told where it is. An empty result means that no line holds a key.
    QCOMPARE(scanSiteKey({u"<script>"_s, line, u"</script>"_s}), key);
}

void TestListingRules::jsonCursorChecksWhatItSkips_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // Skipping a value must not mean counting brackets alone. This text has each kind of JSON
    // value, an escaped quote inside a string, empty containers and blanks on both sides, and all
    // of it has to pass.
    QTest::newRow("an object of every kind of value")
        << QByteArray(R"( {"a":[1,-2.5e3,0,"x\"y",true,false,null,{},[]],"b":{"c":"\u00e9"}} )")
        << true;
    QTest::newRow("a lone value") << QByteArray("\"text\"") << true;
    // Arrays nested exactly MaxDepth deep are taken, and one level more is refused. The two rows
    // together fix the limit at its exact place, so a check that is off by one fails one of them.
    QTest::newRow("nesting as deep as allowed")
        << QByteArray(JsonCursor::MaxDepth, '[') + QByteArray(JsonCursor::MaxDepth, ']') << true;
    QTest::newRow("nesting deeper")
        << QByteArray(JsonCursor::MaxDepth + 1, '[') + QByteArray(JsonCursor::MaxDepth + 1, ']')
        << false;
    QTest::newRow("unclosed object") << QByteArray(R"({"a":1)") << false;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
    QTest::newRow("key that is no string") << QByteArray("{a:1}") << false;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("bare point") << QByteArray("[1.]") << false;
    QTest::newRow("unknown escape") << QByteArray(R"(["\x"])") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"(["\u12"])") << false;
    // This is an ordinary literal, so the compiler turns \x01 into a real control byte, which JSON
    // forbids inside a string. The "unknown escape" row uses a raw literal instead, so that the
    // backslash itself reaches the cursor.
    QTest::newRow("raw control character") << QByteArray("[\"a\x01\"]") << false;
    QTest::newRow("word cut short") << QByteArray("[tru]") << false;
    QTest::newRow("text after the value") << QByteArray("{} x") << false;
    // The first value is complete and valid. Only a check that nothing but blanks follows it can
    // refuse this text.
    QTest::newRow("two values") << QByteArray("{}{}") << false;
    // The number is correct in its form, but a double ends near 1.8e308, so it has no finite value
    // there.
    QTest::newRow("a number out of range") << QByteArray("[1e400]") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestListingRules::jsonCursorChecksWhatItSkips()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    JsonCursor json(text);
    // What skipValue does is judged through endsWell alone, which has to report both a fault
    // inside the value and anything left over behind it.
    json.skipValue();
    QCOMPARE(json.endsWell(), valid);
}

void TestListingRules::jsonCursorReadsValues()
{
    JsonCursor json(
        R"({"s":"a\/b\u00e9\ud83d\ude00\ud800","n":"12","x":7,"o":{"deep":[1]},"t":true})");
    // The calls follow a fixed order: enter the object, then for each member one nextMember and
    // one read of its value. Leaving out a read would leave the cursor in front of a value where
    // nextMember looks for a key.
    QVERIFY(json.enterObject());
    QByteArrayView key;
    QVERIFY(json.nextMember(key));
    QCOMPARE(key, "s");
    QCOMPARE(json.readText(), u"a/b\u00e9\U0001F600\uFFFD"_s);
    QVERIFY(json.nextMember(key));
    // The value is the text "12", yet it is read as a number. The next member holds a plain 7, so
    // both ways of writing a number go through the same call.
    QCOMPARE(json.readNumber(), std::optional<double>(12));
    QVERIFY(json.nextMember(key));
    QCOMPARE(json.readNumber(), std::optional<double>(7));
    QVERIFY(json.nextMember(key));
    QCOMPARE(key, "o");
    QCOMPARE(json.readText(), QString()); // an object is no text: skipped whole
    QVERIFY(json.nextMember(key));
    QCOMPARE(json.readValue(), QJsonValue(true));
    // At the closing brace nextMember returns false. Only after that is the whole text used up,
    // which is what the last check asks for.
    QVERIFY(!json.nextMember(key));
    QVERIFY(json.endsWell());
}

void TestListingRules::sizeOrder_data()
{
    QTest::addColumn<QList<ListedSize>>("sizes");
    QTest::addColumn<QStringList>("ordered");

    // The addresses are short labels here, since only their order is compared. The original and
    // its copy have the same width and height, so nothing but the last field can set them apart.
    const ListedSize original{u"o"_s, 4096, 2731, true};
    const ListedSize copy{u"4k"_s, 4096, 2731, false};
    const ListedSize large{u"k"_s, 2048, 1365, false};
    QTest::newRow("largest first")
        << QList<ListedSize>{large, copy} << QStringList{u"4k"_s, u"k"_s};
    // The original is listed last and still comes first: at an equal number of pixels the flag
    // decides, not the place in the list.
    QTest::newRow("the original before a copy of its size")
        << QList<ListedSize>{large, copy, original} << QStringList{u"o"_s, u"4k"_s, u"k"_s};
    // Being the original counts only between equal sizes. 1024 by 683 is 699,392 pixels and 2048
    // by 1365 is 2,795,520, so the copy goes first.
    QTest::newRow("a larger copy before a smaller original")
        << QList<ListedSize>{{u"o"_s, 1024, 683, true}, large} << QStringList{u"k"_s, u"o"_s};
    QTest::newRow("each address once") << QList<ListedSize>{large, large} << QStringList{u"k"_s};
    QTest::newRow("an address listed twice, at its larger size")
        << QList<ListedSize>{{u"k"_s, 640, 427, false}, copy, large}
        << QStringList{u"4k"_s, u"k"_s};
    // 800 by 600, 600 by 800 and 480 by 1000 are all 480,000 pixels. With nothing to choose
    // between them they keep the order b, a, c in which they were listed, so the sort has to be
    // stable.
    QTest::newRow("sizes of equal pixels in their listed order")
        << QList<ListedSize>{{u"b"_s, 800, 600, false},
                             large,
                             {u"a"_s, 600, 800, false},
                             {u"c"_s, 480, 1000, false}}
        << QStringList{u"k"_s, u"b"_s, u"a"_s, u"c"_s};
    // Multiplied as they stand, -5000 and -5000 give 25,000,000 pixels, more than the large size
    // has. Negative sides have to be set to nothing before the product is taken, or this size
    // would come first.
    QTest::newRow("negative sizes count as none")
        << QList<ListedSize>{{u"a"_s, -5000, -5000, false}, large} << QStringList{u"k"_s, u"a"_s};
    // Forty sizes of 0 to 39 pixels, listed smallest first. The largest is therefore last in the
    // list, and cutting the list before sorting it would lose that one.
    QList<ListedSize> many;
    for (int i = 0; i < 40; ++i)
        many.append({QString::number(i), double(i), 1, false});
    QTest::newRow("at most 32") << many << QStringList(QString::number(39));
}

void TestListingRules::sizeOrder()
{
    QFETCH(QList<ListedSize>, sizes);
    QFETCH(QStringList, ordered);
    const QStringList addresses = orderedSizes(sizes);
    // For the long row only the number of addresses and the first one are compared, as its
    // expected list holds just "39". All other rows are compared in full.
    if (sizes.size() > MaxListedSizes) {
        QCOMPARE(addresses.size(), MaxListedSizes);
        QCOMPARE(addresses.first(), ordered.first());
    } else {
        QCOMPARE(addresses, ordered);
    }
}

void TestListingRules::siteLimit_data()
{
    QTest::addColumn<QList<ListedSize>>("sizes");
    QTest::addColumn<bool>("atLimit");

    // The address is made from the width alone, so two sizes of the same width share it. In the
    // row with the original, 1024 is listed twice under one address, and the original's flag must
    // still count when the two are merged.
    const auto size = [](double width, double height, bool original = false) {
        return ListedSize{u"https://h/"_s + QString::number(width) + u".jpg"_s, width, height,
                          original};
    };
    QTest::newRow("1,024 pixels wide, no original")
        << QList<ListedSize>{size(1024, 683), size(640, 427)} << true;
    // The limit applies to the longer side, whichever it is: 683 by 1024 counts the same as 1024
    // by 683.
    QTest::newRow("1,024 pixels high") << QList<ListedSize>{size(683, 1024)} << true;
    QTest::newRow("the original beside it")
        << QList<ListedSize>{size(1024, 683), size(1024, 683, true)} << false;
    QTest::newRow("a larger size") << QList<ListedSize>{size(1024, 683), size(1600, 1067)} << false;
    QTest::newRow("smaller than the limit") << QList<ListedSize>{size(800, 533)} << false;
}

void TestListingRules::siteLimit()
{
    QFETCH(QList<ListedSize>, sizes);
    QFETCH(bool, atLimit);
    const std::optional<ListedPhoto> photo = listedPhoto(u"5"_s, u"ab"_s, sizes);
    // The result is optional. QVERIFY leaves the function when it is empty, so the next line never
    // reads a photo that is not there.
    QVERIFY(photo);
    QCOMPARE(photo->atSiteLimit, atLimit);
}

void TestListingRules::listingAnswer_data()
{
    using Stat = ApiAnswer::Stat;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Stat>("stat");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("pages");
    QTest::addColumn<QStringList>("photos"); // name, then its sizes, largest first, each

    const SitePhoto photo{u"51234567890"_s, u"0a1b2c3d4e"_s, u"h"_s};
    QStringList listed{u"51234567890_0a1b2c3d4e"_s};
    // The expected addresses come from the same helpers that the test site uses to build its
    // entry, in the order of listedKeys. As the answer is compared in order, these keys have to
    // run from the largest size to the smallest.
    for (const QString &key : listedKeys(photo))
        listed.append(u"https://live.example"_s + sizePath(photo, key));
    const QJsonObject entry = apiPhotoEntry(u"https://live.example"_s, photo);
    // Works on a copy, so the shared entry stays as it was for the other rows. Inserting under a
    // key that exists replaces its value, which lets a row spoil one member and leave the rest
    // sound.
    const auto changed = [&entry](const QJsonObject &changes) {
        QJsonObject object = entry;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    };

    // The total and the pages arrive as the texts "612" and "2" and are expected as the numbers
    // 612 and 2.
    QTest::newRow("photos, numbers as numbers and texts")
        << answerOf(photosAnswer({entry}, u"612"_s, u"2"_s)) << Stat::Ok << 0 << qint64(612)
        << qint64(2) << listed;
    const QJsonObject album = photosAnswer({entry}).value(u"photos"_s).toObject();
    // The JSON stands inside a function call, so the reader has to remove the name, the brackets
    // and the semicolon. Apart from that the result is the same as for the bare answer.
    QTest::newRow("wrapped in the site's callback")
        << "jsonFlickrApi(" + answerOf(photosAnswer({entry})) + ");" << Stat::Ok << 0 << qint64(2)
        << qint64(1) << listed;
    // Three addresses are replaced by two foreign schemes and a number, and each is dropped by
    // itself while the photo stays. mid(4) skips the old name and the three largest sizes, which
    // are the ones replaced. The id arrives as the number 42 and becomes text in the name.
    QTest::newRow("a numeric id, addresses of other schemes left out")
        << answerOf(photosAnswer({changed({{u"id"_s, 42},
                                           {u"url_h"_s, u"file:///etc/passwd"_s},
                                           {u"url_l"_s, u"javascript:x"_s},
                                           {u"url_c"_s, 7}})}))
        << Stat::Ok << 0 << qint64(2) << qint64(1)
        << (QStringList{u"42_0a1b2c3d4e"_s} + listed.mid(4));
    // Three of the four entries are unusable: an id that is no number, an entry without sizes, and
    // a bare 7 that is no object. The fourth is still read. The total stays 2, because it is what
    // the answer states and not a count of the entries kept.
    QTest::newRow("entries without an id or sizes are passed over")
        << answerOf(photosAnswer(
               {changed({{u"id"_s, u"../x"_s}}), QJsonObject{{u"id"_s, u"5"_s}}, 7, entry}))
        << Stat::Ok << 0 << qint64(2) << qint64(1) << listed;
    // The secret goes into the photo's name, so "../x" must not get there. The photo is kept under
    // its id alone, and its addresses are unaffected.
    QTest::newRow("a secret unfit for a name is left out")
        << answerOf(photosAnswer({changed({{u"secret"_s, u"../x"_s}})})) << Stat::Ok << 0
        << qint64(2) << qint64(1) << (QStringList{u"51234567890"_s} + listed.mid(1));
    QTest::newRow("the original first at its copy's size")
        << answerOf(photosAnswer({QJsonObject{{u"id"_s, u"7"_s},
                                              {u"url_4k"_s, u"https://h/7_4k.jpg"_s},
                                              {u"width_4k"_s, u"4096"_s},
                                              {u"height_4k"_s, 2731},
                                              {u"url_o"_s, u"https://h/7_o.png"_s},
                                              {u"width_o"_s, 4096},
                                              {u"height_o"_s, u"2731"_s}}}))
        << Stat::Ok << 0 << qint64(2) << qint64(1)
        << QStringList{u"7"_s, u"https://h/7_o.png"_s, u"https://h/7_4k.jpg"_s};
    // The raw literal needs the delimiter x, because the message itself ends in a bracket followed
    // by a quote, which would otherwise close the literal early.
    QTest::newRow("the site's failure")
        << QByteArray(
               R"x({"stat":"fail","code":100,"message":"Invalid API Key (Key has expired)"})x")
        << Stat::Fail << 100 << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("a failure's code as text")
        << QByteArray(R"({"stat":"fail","code":"105"})") << Stat::Fail << 105 << qint64(0)
        << qint64(0) << QStringList();
    QTest::newRow("not JSON") << QByteArray("<html>") << Stat::Unreadable << 0 << qint64(0)
                              << qint64(0) << QStringList();
    // The photos are complete, but without "stat" nobody has said that the call succeeded. The
    // whole answer then counts as unreadable, and its total and pages are expected as 0.
    QTest::newRow("no stat") << answerOf({{u"photos"_s, album}}) << Stat::Unreadable << 0
                             << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("photo that is an object")
        << answerOf({{u"photos"_s,
                      QJsonObject{
                          {u"page"_s, 1}, {u"pages"_s, 1}, {u"total"_s, 1}, {u"photo"_s, entry}}},
                     {u"stat"_s, u"ok"_s}})
        << Stat::Unreadable << 0 << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("a total that is no number")
        << answerOf(photosAnswer({entry}, u"many"_s)) << Stat::Unreadable << 0 << qint64(0)
        << qint64(0) << QStringList();
    QTest::newRow("a negative total") << answerOf(photosAnswer({entry}, -1)) << Stat::Unreadable
                                      << 0 << qint64(0) << qint64(0) << QStringList();
    // The reader passes on any count that it can hold, here 1,000,000,000 pages. A caller that
    // loops over the pages therefore has to set its own bound.
    QTest::newRow("a billion pages, bounded later")
        << answerOf(photosAnswer({entry}, 2, 1e9)) << Stat::Ok << 0 << qint64(2)
        << qint64(1000000000) << listed;
    // 1e300 is a valid double but far beyond a qint64, and in C++ converting such a value is
    // undefined. The range has to be checked before the conversion, and the answer is then
    // unreadable.
    QTest::newRow("numbers too large to count")
        << answerOf(photosAnswer({entry}, 1e300, 1e300)) << Stat::Unreadable << 0 << qint64(0)
        << qint64(0) << QStringList();
}

void TestListingRules::listingAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ApiAnswer::Stat, stat);
    QFETCH(int, code);
    QFETCH(qint64, total);
    QFETCH(qint64, pages);
    QFETCH(QStringList, photos);

    // The second argument names the member that holds the list, as the same reader serves albums
    // under another name.
    const ApiAnswer answer = readListingAnswer(bytes, "photos");
    QCOMPARE(answer.stat, stat);
    QCOMPARE(answer.code, code);
    QCOMPARE(answer.total, total);
    QCOMPARE(answer.pages, pages);
    QCOMPARE(namesAndSizes(answer.photos), photos);
}

void TestListingRules::longAnswerLetsTheWindowAnswer()
{
    // Far more photos than an answer of 500 holds, as only a hostile server sends them.
    QByteArray bytes = R"({"stat":"ok","photos":{"page":1,"pages":1,"total":300000,"photo":[)";
    // The text is put together by hand, with a comma before each entry but the first. The literals
    // are raw, so the slashes reach the reader as "\/" and have to be unescaped in 300,000
    // addresses.
    for (int i = 1; i <= 300000; ++i)
        bytes += (i > 1 ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i) +
                 R"(","url_o":"https:\/\/h\/)" + QByteArray::number(i) + R"(.jpg"})";
    bytes += "]}}";
    int asked = 0;
    // The reader calls the function now and then while it works, and goes on as long as it returns
    // true. The test asks that this happens at least once and that no photo is lost; it does not
    // fix how often.
    const ApiAnswer answer = readListingAnswer(bytes, "photos", [&asked] {
        ++asked;
        return true;
    });
    QCOMPARE(answer.photos.size(), 300000);
    QVERIFY(asked > 0);
    // Returning false stops the reading. Although the bytes are sound, the answer is then
    // unreadable, so that a list cut short cannot pass for a whole one.
    QCOMPARE(readListingAnswer(bytes, "photos", [] { return false; }).stat,
             ApiAnswer::Stat::Unreadable);
}

void TestListingRules::listingWrapper_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("wrapper");
    QTest::addColumn<QStringList>("ids"); // empty: unreadable

    const auto photo = [](const char *id) {
        return QJsonObject{{u"id"_s, QString::fromLatin1(id)},
                           {u"url_l"_s, u"https://h/"_s + QString::fromLatin1(id) + u".jpg"_s}};
    };
    const QJsonObject set = photosAnswer({photo("1")}).value(u"photos"_s).toObject();
    const QJsonObject other = photosAnswer({photo("2")}).value(u"photos"_s).toObject();
    const QByteArray album = answerOf({{u"photoset"_s, set}, {u"stat"_s, u"ok"_s}});
    // Both members stand in one answer, with photo 1 in "photoset" and photo 2 in "photos". The id
    // that comes back therefore shows which of the two was read.
    const QByteArray both =
        answerOf({{u"photoset"_s, set}, {u"photos"_s, other}, {u"stat"_s, u"ok"_s}});
    QTest::newRow("an album's photoset") << album << QByteArray("photoset") << QStringList{u"1"_s};
    // If the member asked for is missing, the answer is unreadable. The reader does not fall back
    // on another list that happens to be there.
    QTest::newRow("a photoset where photos are answered")
        << album << QByteArray("photos") << QStringList();
    QTest::newRow("both, read as an album")
        << both << QByteArray("photoset") << QStringList{u"1"_s};
    QTest::newRow("both, read as the others")
        << both << QByteArray("photos") << QStringList{u"2"_s};
}

void TestListingRules::listingWrapper()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, wrapper);
    QFETCH(QStringList, ids);
    const ApiAnswer answer = readListingAnswer(bytes, wrapper);
    QCOMPARE(answer.stat == ApiAnswer::Stat::Ok, !ids.isEmpty());
    QStringList found;
    for (const ListedPhoto &photo : answer.photos)
        found.append(photo.name);
    QCOMPARE(found, ids);
}

void TestListingRules::lookupAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Lookup>("lookup");
    QTest::addColumn<QString>("id");
    QTest::newRow("the member") << QByteArray(R"({"user":{"id":"12345678@N00"},"stat":"ok"})")
                                << Lookup::Member << u"12345678@N00"_s;
    QTest::newRow("an id that is no NSID")
        << QByteArray(R"({"user":{"id":"../x"},"stat":"ok"})") << Lookup::Member << QString();
    QTest::newRow("not found") << QByteArray(
                                      R"({"stat":"fail","code":1,"message":"User not found"})")
                               << Lookup::Member << QString();
    QTest::newRow("a group")
        << QByteArray(R"({"group":{"id":"1234567@N20","groupname":{"_content":"Night"}},)"
                      R"("stat":"ok"})")
        << Lookup::Group << u"1234567@N20"_s;
    QTest::newRow("a group's NSID with a slash")
        << QByteArray(R"({"group":{"id":"1234567@N20/x"},"stat":"ok"})") << Lookup::Group
        << QString();
    // The id is a sound NSID, but it stands under "user". A lookup looks only under the member
    // that belongs to its own question, so a user is never taken for a group.
    QTest::newRow("a user where a group is asked for")
        << QByteArray(R"({"user":{"id":"12345678@N00"},"stat":"ok"})") << Lookup::Group
        << QString();
    QTest::newRow("a gallery's long id")
        << QByteArray(R"({"gallery":{"id":"66911286-72157647277042064","url":"x"},"stat":"ok"})")
        << Lookup::Gallery << u"66911286-72157647277042064"_s;
    // Put into an address as it stands, this id would end at the "&" and set a second parameter. A
    // gallery's id may have a hyphen, as the row above shows, but not such characters.
    QTest::newRow("a gallery id that would add a parameter")
        << QByteArray(R"({"gallery":{"id":"1&api_key=x"},"stat":"ok"})") << Lookup::Gallery
        << QString();
}

void TestListingRules::lookupAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Lookup, lookup);
    QFETCH(QString, id);
    const ApiAnswer answer = readLookupAnswer(bytes, lookup);
    QCOMPARE(answer.id, id);
    // A lookup whose id cannot be used is not Ok, even if the answer itself says "ok". Callers
    // thus need not check for an empty id after a success.
    QCOMPARE(answer.stat == ApiAnswer::Stat::Ok, !id.isEmpty());
}

void TestListingRules::albumListAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("albums"); // id, then title, each
    QTest::addColumn<qint64>("pages");

    // The pages come as the text "3", one id as text and one as a number. The second album has an
    // empty title and is still listed, because the id is what makes an album usable.
    QTest::newRow("two albums, counts as texts")
        << QByteArray(R"({"photosets":{"page":1,"pages":"3","perpage":500,"total":"1003",)"
                      R"("photoset":[{"id":"72157","title":{"_content":"Summer \u00e9t\u00e9"},)"
                      R"("photos":12},{"id":72158,"title":{"_content":""}}]},"stat":"ok"})")
        << QStringList{u"72157"_s, u"Summer \u00e9t\u00e9"_s, u"72158"_s, QString()} << qint64(3);
    // The title is normally an object with "_content"; the second album has it as plain text, and
    // both forms are read. The first album is dropped for its id, whatever its title.
    QTest::newRow("an id that is no number is left out")
        << QByteArray(R"({"photosets":{"page":1,"pages":1,"total":2,"photoset":[)"
                      R"({"id":"../x","title":{"_content":"a"}},{"id":"9","title":"plain"}]},)"
                      R"("stat":"ok"})")
        << QStringList{u"9"_s, u"plain"_s} << qint64(1);
    // The answer says "ok" and gives one page, but has no list. It counts as unreadable and the
    // pages are expected as 0, so it cannot be mistaken for a member without albums.
    QTest::newRow("no list of albums")
        << QByteArray(R"({"photosets":{"page":1,"pages":1,"total":2},"stat":"ok"})")
        << QStringList() << qint64(0);
    QTest::newRow("a failure") << QByteArray(R"({"stat":"fail","code":2,"message":"Unknown"})")
                               << QStringList() << qint64(0);
}

void TestListingRules::albumListAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, albums);
    QFETCH(qint64, pages);
    const ApiAnswer answer = readAlbumListAnswer(bytes);
    QStringList found;
    for (const ListedAlbum &album : answer.albums)
        found += QStringList{album.id, album.title};
    QCOMPARE(found, albums);
    QCOMPARE(answer.pages, pages);
    QCOMPARE(answer.stat == ApiAnswer::Stat::Ok, pages > 0);
}

void TestListingRules::sizesAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("photo"); // name, then its sizes, largest first

    // The sizes are listed from 75 by 75 up to 4032 by 3024 and come back the other way round. The
    // three addresses carry three different secrets, and the photo's name takes the one in the
    // Square address, not the one of the original.
    QTest::newRow("a photo, the original first")
        << QByteArray(R"({"sizes":{"canblog":0,"size":[)"
                      R"({"label":"Square","width":75,"height":75,"source":)"
                      R"("https:\/\/h\/51234567890_0a1b2c3d4e_s.jpg","media":"photo"},)"
                      R"({"label":"Large 1600","width":"1600","height":"1067","source":)"
                      R"("https:\/\/h\/51234567890_9f8e7d6c5b_h.jpg","media":"photo"},)"
                      R"({"label":"Original","width":4032,"height":"3024","source":)"
                      R"("https:\/\/h\/51234567890_1122334455_o.png","media":"photo"}]},)"
                      R"("stat":"ok"})")
        << QStringList{u"51234567890_0a1b2c3d4e"_s, u"https://h/51234567890_1122334455_o.png"_s,
                       u"https://h/51234567890_9f8e7d6c5b_h.jpg"_s,
                       u"https://h/51234567890_0a1b2c3d4e_s.jpg"_s};
    // At 1920 by 1080 the video's file would sort before the still picture. It has to be taken out
    // by its "media" before the sizes are ordered, or a video would be listed as a photo's largest
    // size.
    QTest::newRow("a video's own files are left out")
        << QByteArray(R"({"sizes":{"size":[{"label":"Medium","width":500,"height":333,)"
                      R"("source":"https:\/\/h\/51234567890_0a1b2c3d4e.jpg","media":"photo"},)"
                      R"({"label":"Video Original","width":1920,"height":1080,)"
                      R"("source":"https:\/\/h\/play\/orig","media":"video"}]},"stat":"ok"})")
        << QStringList{u"51234567890_0a1b2c3d4e"_s, u"https://h/51234567890_0a1b2c3d4e.jpg"_s};
    QTest::newRow("sources of other schemes")
        << QByteArray(R"({"sizes":{"size":[{"label":"Original","source":"file:\/\/\/etc\/x"}]},)"
                      R"("stat":"ok"})")
        << QStringList();
    QTest::newRow("a private photo")
        << QByteArray(R"({"stat":"fail","code":1,"message":"Photo not found"})") << QStringList();
}

void TestListingRules::sizesAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, photo);
    // The id is passed in because the answer gives no id of its own for the photo; it has only a
    // list of sizes.
    const ApiAnswer answer = readSizesAnswer(bytes, u"51234567890"_s);
    QCOMPARE(namesAndSizes(answer.photos), photo);
    QCOMPARE(answer.stat == ApiAnswer::Stat::Ok, !photo.isEmpty());
}

void TestListingRules::mediaOfEachListing_data()
{
    QTest::addColumn<QString>("media"); // as the entry names it; empty: no such member
    QTest::addColumn<int>("expected");  // ListedMedia

    QTest::newRow("none: a photo") << QString() << int(ListedMedia::Photo);
    QTest::newRow("photo") << u"photo"_s << int(ListedMedia::Photo);
    QTest::newRow("video") << u"video"_s << int(ListedMedia::Video);
    QTest::newRow("another kind") << u"audio"_s << int(ListedMedia::Other);
    QTest::newRow("a number") << u"7"_s << int(ListedMedia::Other);
}

// The API's entry, the page model's entry and a photo's sizes say alike what an item is.
void TestListingRules::mediaOfEachListing()
{
    QFETCH(QString, media);
    QFETCH(int, expected);
    SitePhoto item{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s};
    // With an empty column the item is built as an ordinary photo, and the member is then removed
    // from the API's entry. The page model below still gets an item marked as a photo, so the
    // missing member is tried on the API's answer alone.
    item.media = media.isEmpty() ? u"photo"_s : media;
    QJsonObject entry = apiPhotoEntry(u"https://live.example"_s, item);
    if (media.isEmpty())
        entry.remove(u"media"_s);
    const QJsonObject listing{{u"photos"_s, QJsonObject{{u"page"_s, 1},
                                                        {u"pages"_s, 1},
                                                        {u"total"_s, 1},
                                                        {u"photo"_s, QJsonArray{entry}}}},
                              {u"stat"_s, u"ok"_s}};
    const ApiAnswer answer =
        readListingAnswer(QJsonDocument(listing).toJson(QJsonDocument::Compact), "photos");
    QCOMPARE(answer.photos.size(), 1);
    QCOMPARE(int(answer.photos.first().media), expected);

    // The picture addresses in the model start with "//" and have no scheme, and the page's own
    // address is handed over with the line. The line is trimmed first, so the scan is not given
    // blanks or a line end around it.
    const std::optional<PageModel> model = scanModelLine(
        QString::fromUtf8(modelLine(photosModel(u"//live.example"_s, {item}))).trimmed(),
        QUrl(u"https://www.example/photos/someone/"_s));
    QVERIFY(model && model->photos.size() == 1);
    QCOMPARE(int(model->photos.first().media), expected);

    // Sizes say "video" on a video's player sizes only: the others are its stills.
    const QByteArray sizes = R"({"sizes":{"size":[{"label":"Large","width":1024,"height":683,
        "source":"https://live.example/1/51234567890_0a1b2c3d4e_b.jpg","media":"photo"},
        {"label":"Site MP4","width":640,"height":360,"source":"https://www.example/play/site/1",
        "media":")" + media.toUtf8() +
                             R"("}]},"stat":"ok"})";
    const ApiAnswer told = readSizesAnswer(sizes, u"51234567890"_s);
    // One photo is expected whatever the second size says, because the Large size is a still
    // picture with a usable address.
    QCOMPARE(told.photos.size(), 1);
    QCOMPARE(told.photos.first().media,
             expected == int(ListedMedia::Video) ? ListedMedia::Video : ListedMedia::Photo);
}

void TestListingRules::photoPageView_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("media"); // ListedMedia; -1: the line names none

    // The text ends right before the photo model, which each row adds together with the braces
    // that close it and the three objects around it. The outer part is JavaScript with unquoted
    // names and single quotes, so it cannot be parsed as JSON; only the model itself can.
    const QString start = u"Y.ClientApp.init({ initialView: { name: 'photo-page-scrappy-view', "
                          u"params: {\"photoModel\":"_s;
    QTest::newRow("a photo")
        << start + uR"({"title":"A%20day","mediaType":"photo","license":0,"isVideo":false}}}})"_s
        << int(ListedMedia::Photo);
    QTest::newRow("a video")
        << start + uR"({"title":"","sizes":{"l":{}},"mediaType":"video","isVideo":true}}}})"_s
        << int(ListedMedia::Video);
    // The flag is enough by itself when "mediaType" is missing.
    QTest::newRow("its flag alone")
        << start + uR"({"isVideo":true}}}})"_s << int(ListedMedia::Video);
    QTest::newRow("another kind") << start + uR"({"mediaType":"audio"}}}})"_s
                                  << int(ListedMedia::Other);
    QTest::newRow("neither named") << start + uR"({"title":"x"}}}})"_s << -1;
    // "video" has already been read when the text breaks off, and still nothing may be returned.
    // The model has to be complete before any part of it counts.
    QTest::newRow("a view cut short") << start + uR"({"mediaType":"video","title":"x)"_s << -1;
    // The model is well formed and says "video", but the line does not name the photo page's view.
    // Other scripts can hold similar objects, so the model is taken only from within that view.
    QTest::newRow("a photo model outside the view")
        << uR"(var x = {"photoModel":{"mediaType":"video"}};)"_s << -1;
}

void TestListingRules::photoPageView()
{
    QFETCH(QString, line);
    QFETCH(int, media);
    const std::optional<PhotoPageView> view = scanPhotoPageView(line);
    QCOMPARE(view ? int(view->media) : -1, media);
}

void TestListingRules::streamInfoAnswer_data()
{
    QTest::addColumn<QJsonArray>("streams"); // {type, _content}, or anything else
    QTest::addColumn<QStringList>("types");  // taken, best first
    QTest::addColumn<bool>("readable");

    const QString at = u"https://live.example/video/1/s/"_s;
    // The type is also used as the file name in the address, so a stream can be traced back to its
    // type when a check fails.
    const auto streams = [&at](const QStringList &types) {
        QJsonArray listed;
        for (const QString &type : types)
            listed.append(QJsonObject{{u"type"_s, type}, {u"_content"_s, at + type + u".mp4"_s}});
        return listed;
    };
    // Shows the full ranking: the original, then resolutions from large to small, then bare
    // numbers from large to small, then appletv and mobile. The groups come before the numbers,
    // which is why 288p stands before 700.
    QTest::newRow("best first") << streams({u"mobile"_s, u"300"_s, u"288p"_s, u"1080p"_s, u"700"_s,
                                            u"orig"_s, u"appletv"_s, u"720p"_s})
                                << QStringList{u"orig"_s, u"1080p"_s, u"720p"_s,    u"288p"_s,
                                               u"700"_s,  u"300"_s,   u"appletv"_s, u"mobile"_s}
                                << true;
    // Resolutions are compared by their number and not looked up in a fixed list, so 2160p is
    // placed above 720p without being known beforehand.
    QTest::newRow("a larger resolution than known")
        << streams({u"720p"_s, u"2160p"_s}) << QStringList{u"2160p"_s, u"720p"_s} << true;
    // An empty list is a proper answer with nothing in it yet, so it is readable. The next row
    // differs: streams are listed but none can be used, and that is not Ok. A caller can thus tell
    // waiting from giving up.
    QTest::newRow("none: not finished") << QJsonArray() << QStringList() << true;
    QTest::newRow("unknown types only")
        << streams({u"hologram"_s, u"p"_s, u"-5"_s}) << QStringList() << false;
    // A playlist is left out as soon as there is a file to take. In the next row it is the only
    // stream, and it is reported, so that the caller learns what the video has.
    QTest::newRow("a playlist beside a file: the file alone")
        << streams({u"hls"_s, u"720p"_s}) << QStringList{u"720p"_s} << true;
    QTest::newRow("a playlist alone: told as the only stream")
        << streams({u"hls"_s}) << QStringList{u"hls"_s} << true;
    QTest::newRow("types given as numbers")
        << QJsonArray{QJsonObject{{u"type"_s, 300}, {u"_content"_s, at + u"300.mp4"_s}},
                      QJsonObject{{u"type"_s, 700}, {u"_content"_s, at + u"700.mp4"_s}}}
        << QStringList{u"700"_s, u"300"_s} << true;
    QTest::newRow("a type twice: the first")
        << QJsonArray{QJsonObject{{u"type"_s, u"orig"_s}, {u"_content"_s, at + u"a.mp4"_s}},
                      QJsonObject{{u"type"_s, u"orig"_s}, {u"_content"_s, at + u"b.mp4"_s}}}
        << QStringList{u"orig"_s} << true;
    // Of the first 256 read, the largest numbers.
    QStringList numbered;
    QStringList largest;
    // The numbers 1 to 10,000 come smallest first. Reading stops after 256 entries, so the best
    // one expected is 256 and not 10000, and from there the list goes down for MaxVideoStreams
    // entries.
    for (int i = 1; i <= 10000; ++i)
        numbered.append(QString::number(i));
    for (int i = 256; i > 256 - MaxVideoStreams; --i)
        largest.append(QString::number(i));
    QTest::newRow("10,000 streams: a bounded few") << streams(numbered) << largest << true;
    // Each entry fails in its own way: a foreign host, a scheme that is not the web's, a line
    // break inside the address, an address of over 1,048,576 characters, a number for an address,
    // and an entry that is no object. Nothing is left, so the answer is not readable.
    QTest::newRow("other hosts, schemes, broken addresses: never taken")
        << QJsonArray{QJsonObject{{u"type"_s, u"orig"_s},
                                  {u"_content"_s, u"https://elsewhere.example/orig.mp4"_s}},
                      QJsonObject{{u"type"_s, u"1080p"_s},
                                  {u"_content"_s, u"ftp://live.example/1080p.mp4"_s}},
                      QJsonObject{{u"type"_s, u"720p"_s}, {u"_content"_s, at + u"\r\nX: 1"_s}},
                      QJsonObject{{u"type"_s, u"360p"_s},
                                  {u"_content"_s, at + QString(1 << 20, u'a')}},
                      QJsonObject{{u"type"_s, u"288p"_s}, {u"_content"_s, 288}},
                      u"orig"_s}
        << QStringList() << false;
}

void TestListingRules::streamInfoAnswer()
{
    QFETCH(QJsonArray, streams);
    QFETCH(QStringList, types);
    QFETCH(bool, readable);
    const QJsonObject answer{{u"streams"_s, QJsonObject{{u"stream"_s, streams}}},
                             {u"stat"_s, u"ok"_s}};
    const ApiAnswer read = readStreamInfoAnswer(
        QJsonDocument(answer).toJson(QJsonDocument::Compact), u"https://live.example"_s);
    QCOMPARE(read.stat == ApiAnswer::Stat::Ok, readable);
    QStringList taken;
    for (const VideoStream &stream : read.streams) {
        taken.append(stream.type);
        // Apart from the order of the types, each address taken must lie under the host that was
        // passed in. This also catches a stream with the right type and a wrong address.
        QVERIFY(stream.address.startsWith(u"https://live.example/video/"_s));
    }
    QCOMPARE(taken, types);
}

void TestListingRules::videoFileNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("an MP4 stream")
        << u"1080p"_s << u"https://h/v/1/s/1080p.mp4?s=x"_s << u"5_ab.mp4"_s;
    // For the original the extension is taken from the address, after the query is cut off, and is
    // written in small letters: "orig.MOV?s=x" gives ".mov".
    QTest::newRow("an original in QuickTime")
        << u"orig"_s << u"https://h/v/1/s/orig.MOV?s=x"_s << u"5_ab.mov"_s;
    // Only extensions of known containers are taken over. Anything else becomes mp4, so an address
    // cannot choose freely what kind of file is written.
    QTest::newRow("an original of no known container")
        << u"orig"_s << u"https://h/v/1/s/orig.exe"_s << u"5_ab.mp4"_s;
    QTest::newRow("an original without extension")
        << u"orig"_s << u"https://h/v/1/s/orig"_s << u"5_ab.mp4"_s;
    // The extension counts for the type "orig" alone. A 720p stream is named mp4 whatever its
    // address ends in.
    QTest::newRow("a stream's own extension is not taken")
        << u"720p"_s << u"https://h/v/1/s/720p.mkv"_s << u"5_ab.mp4"_s;
}

void TestListingRules::videoFileNames()
{
    QFETCH(QString, type);
    QFETCH(QString, address);
    QFETCH(QString, fileName);
    QCOMPARE(videoFileName(u"5_ab"_s, {type, address}), fileName);
    // The names made here must also pass the check that judges such names, so the two functions
    // cannot drift apart unnoticed.
    QVERIFY(isUsableVideoName(fileName));
}

void TestListingRules::modelCountsOwnEntries_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("registry");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("listedToEnd"); // -1 unknown, 0 no, 1 yes

    const SitePhoto photo{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s};
    const auto model = [](const QJsonObject &main) {
        return modelLine({{u"main"_s, main}, {u"legend"_s, QJsonArray()}});
    };
    const auto entry = [](const QJsonObject &data) {
        return QJsonArray{QJsonObject{{u"data"_s, data}, {u"exportMetaType"_s, u"model"_s}}};
    };
    // The list inside the gallery has a total of its own, the largest double there is. The row
    // that uses it expects 28, so the gallery's photoCount has to be read and this total passed
    // over, while fetchedEnd still tells that the list is incomplete.
    const QJsonObject oddList{{u"data"_s, QJsonObject{{u"totalItems"_s, 1.7976931348623157e+308},
                                                      {u"fetchedEnd"_s, false}}}};
    // One page with three registries. The gallery has 28 photos and its owner's stream has 1028,
    // so mixing up the entries gives a wrong number that the first two rows would show.
    const QByteArray gallery =
        model({{u"gallery-models"_s, entry({{u"id"_s, u"72157"_s},
                                            {u"photoCount"_s, 28},
                                            {u"title"_s, u"Best%20of"_s},
                                            {u"photoPageList"_s, oddList}})},
               {u"photostream-models"_s, entry({{u"id"_s, u"12345678%40N07"_s},
                                                {u"pathAlias"_s, u"someone"_s},
                                                {u"totalItems"_s, 1028}})},
               {u"photo-models"_s, entry(photoEntry(u"//h"_s, photo))}});
    QTest::newRow("a curated gallery's own count")
        << gallery << u"gallery-models"_s << qint64(28) << 0;
    QTest::newRow("its owner's stream beside it")
        << gallery << u"photostream-models"_s << qint64(1028) << -1;
    // One photo is on the page and the album counts 54, so the list does not reach the end. With a
    // count of 1 in the next row the same single photo is the whole album.
    QTest::newRow("an album, part of it on the page")
        << modelLine(albumModel(u"//h"_s, {photo}, 54)) << u"set-models"_s << qint64(54) << 0;
    QTest::newRow("an album, whole on the page")
        << modelLine(albumModel(u"//h"_s, {photo}, 1)) << u"set-models"_s << qint64(1) << 1;
    // The count is turned into text in the finished line. The replacement needs the exact compact
    // spelling, without a blank after the colon; if it found nothing, the count would stay 1 and
    // the row would fail. listedToEnd remains 1, so it does not follow from the changed count.
    QTest::newRow("a count as text") << modelLine(albumModel(u"//h"_s, {photo}, 1))
                                            .replace("\"totalItems\":1", "\"totalItems\":\"54\"")
                                     << u"set-models"_s << qint64(54) << 1;
    QTest::newRow("the double's largest value is no count")
        << model({{u"photostream-models"_s, entry({{u"totalItems"_s, 1.7976931348623157e+308}})}})
        << u"photostream-models"_s << qint64(-1) << -1;
    // One more than 1,000,000,000 is already refused. An unusable count is reported as -1, which
    // keeps it apart from a true count of 0.
    QTest::newRow("a count past a billion")
        << model({{u"photostream-models"_s, entry({{u"totalItems"_s, 1000000001}})}})
        << u"photostream-models"_s << qint64(-1) << -1;
    QTest::newRow("a count that is no whole number")
        << model({{u"photostream-models"_s, entry({{u"totalItems"_s, 2.5}})}})
        << u"photostream-models"_s << qint64(-1) << -1;
    // The key "x" says nothing here; the entry names its registry itself and has its count
    // directly, without a "data" object around it. Both forms have to end up under the same name.
    QTest::newRow("a registry named by the entry itself")
        << model({{u"x"_s,
                   QJsonArray{QJsonObject{{u"_flickrModelRegistry"_s, u"photostream-models"_s},
                                          {u"totalItems"_s, 3343}}}}})
        << u"photostream-models"_s << qint64(3343) << -1;
    // The page has only the owner's stream of 1028. Asked for the gallery's count, the model must
    // answer that it is unknown and not offer the stream's number instead.
    QTest::newRow("a gallery page without its gallery entry")
        << model({{u"photostream-models"_s, entry({{u"totalItems"_s, 1028}})}})
        << u"gallery-models"_s << qint64(-1) << -1;
}

void TestListingRules::modelCountsOwnEntries()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, registry);
    QFETCH(qint64, count);
    QFETCH(int, listedToEnd);
    const std::optional<PageModel> model =
        scanModelLine(QString::fromUtf8(line), QUrl(P + u"photos/someone/"_s));
    QVERIFY(model);
    // For a registry that is missing, value() returns a default-made entry. The last row relies on
    // such an entry having the count -1 and no statement about the end.
    const ModelEntryCount entry = model->counts.value(registry);
    QCOMPARE(entry.count, count);
    QCOMPARE(entry.listedToEnd,
             listedToEnd < 0 ? std::optional<bool>() : std::optional<bool>(listedToEnd == 1));
    QCOMPARE(model->memberNsids.value(u"someone"_s),
             line.contains("12345678@N00") ? u"12345678@N00"_s : QString());
}

void TestListingRules::albumFolderNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("folder");

    const QString id = u"72157"_s;
    QTest::newRow("a plain title") << u"Summer 2025"_s << QStringList() << u"Summer 2025"_s;
    // Nine characters are replaced, one underscore for each, so the length of the title does not
    // change. The set covers what Windows forbids, not just the slash that matters on Unix.
    QTest::newRow("characters no desktop takes")
        << u"a/b\\c:d*e?f\"g<h>i|j"_s << QStringList() << u"a_b_c_d_e_f_g_h_i_j"_s;
    QTest::newRow("dot dot") << u".."_s << QStringList() << id;
    // The slash is replaced and not removed, which leaves one usable character. Dots and blanks
    // are trimmed instead, so a title made of these alone ends up empty and the album's id is
    // used.
    QTest::newRow("a slash alone") << u"/"_s << QStringList() << u"_"_s;
    QTest::newRow("only dots and blanks") << u" . .. . "_s << QStringList() << id;
    // Removing the dot in front keeps the folder from being hidden on Unix, and Windows does not
    // keep dots or blanks at the end of a name.
    QTest::newRow("blanks and dots around") << u"  .hidden. "_s << QStringList() << u"hidden"_s;
    QTest::newRow("empty") << QString() << QStringList() << id;
    // The length of 15 has to be given, because without it fromUtf16 would stop at the NUL after
    // the first letter. The tab, the direction mark and the line separator become underscores as
    // well, while the dot inside the name stays.
    QTest::newRow("controls, NUL, a right-to-left override, a line separator")
        << QString::fromUtf16(u"a\0b\tc\u202Egpj.exe\u2028d", 15) << QStringList()
        << u"a_b_c_gpj.exe_d"_s;
    QTest::newRow("10000 characters cut to 100")
        << QString(10000, u'x') << QStringList() << QString(100, u'x');
    // Cutting to 100 leaves 99 letters and one blank, and that blank then has to go. Trimming only
    // before the cut would leave a name that ends in a blank.
    QTest::newRow("cut, then its blanks trimmed")
        << QString(99, u'x') + u"  yyy"_s << QStringList() << QString(99, u'x');
    // The 100th character takes two UTF-16 units, so the result is 101 units long. Cutting at 100
    // units would split the pair and leave half a character at the end.
    QTest::newRow("a pair of surrogates is one character")
        << QString(99, u'x') + u"\U0001F600\U0001F600"_s << QStringList()
        << QString(99, u'x') + u"\U0001F600"_s;
    // "summer" is taken and "Summer" is asked for. They count as the same name, since on file
    // systems that ignore case both would be one folder. The title keeps its own spelling and gets
    // the id added.
    QTest::newRow("a title an earlier album took")
        << u"Summer"_s << QStringList{u"summer"_s} << u"Summer (72157)"_s;
    // The fallback to the id is checked against the taken names too. The id is already in use
    // here, so it is added once more and gives "72157 (72157)".
    QTest::newRow("an empty title after an album named by that id")
        << QString() << QStringList{id} << id + u" ("_s + id + u')';
}

void TestListingRules::albumFolderNames()
{
    QFETCH(QString, title);
    QFETCH(QStringList, taken);
    QFETCH(QString, folder);
    QCOMPARE(albumFolderName(title, u"72157"_s, QSet<QString>(taken.begin(), taken.end())), folder);
}

// This main function creates no application object, so nothing tested here may depend on one or on
// an event loop. The .moc file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_APPLESS_MAIN(TestListingRules)
#include "tst_ListingRules.moc"
