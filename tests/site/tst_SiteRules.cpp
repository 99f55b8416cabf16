/*
 * Checks the rules that turn gallery pages into a list of photos, and that list into file names
 * and addresses to fetch. Literal lines, JSON models and addresses go through the scanners, the
 * photo list, the naming rules and the packed form of address lists, and the results are compared
 * with expected texts. Most tests are tables, a "_data" slot adding the rows and its twin running
 * once for each. Where a scanner resolves addresses, the page address given to it decides the
 * scheme of the result. Each test builds its own list or decoder, so none depends on another
 * having run.
 */
#include "GalleryAddress.h"
#include "LineMarker.h"
#include "PackedAddresses.h"
#include "PageModel.h"
#include "PageText.h"
#include "PhotoHarvest.h"
#include "PhotoList.h"
#include "PhotoPlan.h"
#include "ThumbnailScan.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString P = u"https://www.flickr.com/"_s;
const QString Host = u"https://live.example/1234/"_s;

// Markup with the owner marker and one image after it. Calls can be joined with "+" to put several
// markers on one line.
QString owner(const QString &image)
{
    return u"<div data-photo-owner=\"someone\"><a><img src=\""_s + image +
           u"\" alt=\"\"></a></div>"_s;
}

} // namespace

// Qt Test runs the private slots as tests, except those ending in "_data", which it calls to fill
// the table of the slot they are named after. A new table needs both halves declared here.
class TestSiteRules : public QObject
{
    Q_OBJECT

private slots:

    void ogUrlScan_data();
    void ogUrlScan();
    void tagCut_data();
    void tagCut();

    void lineScan_data();
    void lineScan();
    void sizeNormalisation_data();
    void sizeNormalisation();
    void relativeAddressesAreResolved_data();
    void relativeAddressesAreResolved();
    void photoListIgnoresCaseAndKeepsFirstForm_data();
    void photoListIgnoresCaseAndKeepsFirstForm();
    void modelScan_data();
    void modelScan();
    void longModelLetsTheWindowAnswer();
    void modelAtItsCapPassesThePageReader_data();
    void modelAtItsCapPassesThePageReader();
    void thumbnailScan_data();
    void thumbnailScan();
    void onePhotoByItsId();
    void photoMetBothWaysIsOnePhoto_data();
    void photoMetBothWaysIsOnePhoto();
    void listKeepsEachItemsKind();

    void fileName_data();
    void fileName();
    void listedFileName_data();
    void listedFileName();
    void attemptAddresses();
    void packedAddressesRoundTrip_data();
    void packedAddressesRoundTrip();
    void packedCountsPastTheBytesAreCut();
    void lineMarkers_data();
    void lineMarkers();
};

void TestSiteRules::ogUrlScan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("value");
    const QString marker = u"<meta property=\"og:url\""_s;
    QTest::newRow("value after marker")
        << QStringList{u"<html>"_s,
                       marker + u" content=\""_s + P + u"photos/someone/set/123\" />"_s}
        << P + u"photos/someone/set/123"_s;
    QTest::newRow("no lines") << QStringList() << QString();
    // A marker line without a value does not end the search; the next line with the marker is
    // tried.
    QTest::newRow("marker without value start, later line wins")
        << QStringList{marker + u" />"_s, marker + u" content=\"b\">"_s} << u"b"_s;
    // An empty value counts as not found, so the scan goes on to "a" and stops there, before "b".
    QTest::newRow("first non-empty value wins")
        << QStringList{marker + u" content=\"\">"_s, marker + u" content=\"a\">"_s,
                       marker + u" content=\"b\">"_s}
        << u"a"_s;
    // The value is searched for only behind the marker, so attributes in the other order give
    // nothing.
    QTest::newRow("value start before marker is not looked at")
        << QStringList{u"content=\"x\" "_s + marker + u">"_s} << QString();
    // Marker and value must stand on the same line; nothing is carried over to the next.
    QTest::newRow("split over two lines") << QStringList{marker, u"content=\"x\">"_s} << QString();
    QTest::newRow("no closing quote") << QStringList{marker + u" content=\"x"_s} << QString();
    // Neither the spaces nor the "&amp;" are touched: cleaning up is left to the caller.
    QTest::newRow("taken as it stands")
        << QStringList{marker + u" content=\" a&amp;b \">"_s} << u" a&amp;b "_s;
    QTest::newRow("case exact") << QStringList{u"<meta property=\"OG:URL\" content=\"x\">"_s}
                                << QString();
}

void TestSiteRules::ogUrlScan()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, value);
    QCOMPARE(scanOgUrl(lines), value);
}

void TestSiteRules::tagCut_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("gallery");
    // The worked examples, closing "/" included.
    QTest::newRow("page3/") << P + u"photos/someone/tags/sunset/page3/"_s
                            << P + u"photos/someone/tags/sunset/"_s;
    QTest::newRow("page2 without slash")
        << P + u"photos/tags/sunset/page2"_s << P + u"photos/tags/sunset/"_s;
    QTest::newRow("no page") << P + u"photos/someone/tags/sunset"_s
                             << P + u"photos/someone/tags/sunset/"_s;
    // The cut looks for the text "/page" behind the tags part and asks for no number after it, so
    // "/pages/x" goes as well.
    QTest::newRow("pages/ cut all the same")
        << P + u"photos/someone/tags/sunset/pages/x"_s << P + u"photos/someone/tags/sunset/"_s;
    // "/pageturner" also begins with "/page", but it stands before the tags part and so is not
    // cut.
    QTest::newRow("page before tags")
        << P + u"photos/pageturner/tags/night/"_s << P + u"photos/pageturner/tags/night/"_s;
    QTest::newRow("no /page after tags")
        << P + u"photos/someone/tags/pagoda/"_s << P + u"photos/someone/tags/pagoda/"_s;
    // A query is kept as it is: the "/" closes the path before it.
    QTest::newRow("query page") << P + u"photos/someone/tags/sunset/?page=2"_s
                                << P + u"photos/someone/tags/sunset/?page=2"_s;
    // The slash goes in before the "?", not at the end of the whole text, where it would become
    // part of the fragment.
    QTest::newRow("query without a closed path") << P + u"photos/someone/tags/sunset?page=2#top"_s
                                                 << P + u"photos/someone/tags/sunset/?page=2#top"_s;
}

void TestSiteRules::tagCut()
{
    QFETCH(QString, address);
    QFETCH(QString, gallery);
    QCOMPARE(withClosingSlash(cutTagAddress(address)), gallery);
    // Closing an address that is already closed changes nothing, so it does no harm to apply the
    // rule twice.
    QCOMPARE(withClosingSlash(gallery), gallery);
}

void TestSiteRules::lineScan_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("tagMode");
    QTest::addColumn<QStringList>("photos");

    // The sizes in the markup, "_m" and "_s", both come out as "_o": a harvested address is
    // normalised before it is listed.
    QTest::newRow("two markers, order of the line")
        << owner(Host + u"5678_9abc_m.jpg"_s) + owner(Host + u"5679_def0_s.jpg"_s) << false
        << QStringList{Host + u"5678_9abc_o.jpg"_s, Host + u"5679_def0_o.jpg"_s};
    QTest::newRow("no marker") << u"<img src=\"http://a/b_m.jpg\">"_s << false << QStringList();
    QTest::newRow("image start only on a later line")
        << u"<div data-photo-owner=\"x\">"_s << false << QStringList();
    // The empty address uses up its marker but not the line, so the image of the second marker is
    // still taken.
    QTest::newRow("empty address, next marker still searched")
        << u"data-photo-owner=<img src=\"\">"_s + owner(Host + u"1_z.jpg"_s) << false
        << QStringList{Host + u"1_o.jpg"_s};
    // One marker yields one image: the second image has no marker of its own between it and the
    // first.
    QTest::newRow("first image after the marker, anywhere on the line")
        << u"data-photo-owner=\"x\" lots of markup <img src=\""_s + Host + u"2_n.jpg\">"_s +
               u"<img src=\""_s + Host + u"3_n.jpg\">"_s
        << false << QStringList{Host + u"2_o.jpg"_s};
    QTest::newRow("marker case exact")
        << u"DATA-PHOTO-OWNER=<img src=\"http://a/b.jpg\">"_s << false << QStringList();
    QTest::newRow("no closing quote")
        << u"data-photo-owner=<img src=\"http://a/b.jpg"_s << false << QStringList();
    QTest::newRow("tag mode ignores the owner marker")
        << owner(Host + u"1_m.jpg"_s) << true << QStringList();
    QTest::newRow("tag mode marker")
        << u"<a data-track=\"thumb\" href=\"x\"><img src=\""_s + Host + u"7_q.jpg\"></a>"_s << true
        << QStringList{Host + u"7_o.jpg"_s};
    // Once normalised, the two are "a_o.jpg" and "A_o.jpg", equal but for case, so the form met
    // first stays.
    QTest::newRow("duplicate in other case dropped")
        << owner(Host + u"a_m.jpg"_s) + owner(Host + u"A_s.jpg"_s) << false
        << QStringList{Host + u"a_o.jpg"_s};
}

void TestSiteRules::lineScan()
{
    QFETCH(QString, line);
    QFETCH(bool, tagMode);
    QFETCH(QStringList, photos);
    PhotoList list;
    const bool added = harvestLine(line, photoMarker(tagMode), QUrl(Host), list);
    QCOMPARE(list.entries(), photos);
    // The return value tells whether the line added something to the list, not whether it held a
    // marker.
    QCOMPARE(added, !photos.isEmpty());
}

void TestSiteRules::sizeNormalisation_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("s") << u"/1_s.jpg"_s << u"/1_o.jpg"_s;
    QTest::newRow("b") << u"/1_b.jpg"_s << u"/1_o.jpg"_s;
    QTest::newRow("capital S untouched") << u"/1_S.jpg"_s << u"/1_S.jpg"_s;
    QTest::newRow("already o") << u"/1_o.jpg"_s << u"/1_o.jpg"_s;
    QTest::newRow("no size code") << u"/1.jpg"_s << u"/1.jpg"_s;
    QTest::newRow("not a jpeg") << u"/1_m.png"_s << u"/1_m.png"_s;
    // Only the first "_m.jpg" is replaced, even where it names a folder and the file's own size
    // comes later.
    QTest::newRow("first occurrence only") << u"/_m.jpg/1_m.jpg"_s << u"/_o.jpg/1_m.jpg"_s;
    // Each code gets one replacement at its first place: "_s" changes the start, "_q" the middle,
    // and the second "_s" at the end is left over.
    QTest::newRow("each code once, in index order")
        << u"/a_s.jpg_q.jpg_s.jpg"_s << u"/a_o.jpg_o.jpg_s.jpg"_s;
    QTest::newRow("today's 400-pixel thumbnail") << u"//live/65535/51234567890_0a1b2c3d4e_w.jpg"_s
                                                 << u"//live/65535/51234567890_0a1b2c3d4e_o.jpg"_s;
    // The last part reads as a photo file, an id, a hexadecimal secret and a size, and so its
    // query can go.
    QTest::newRow("a thumbnail's query taken off")
        << u"//live/65535/1_ab_z.jpg?zz=1"_s << u"//live/65535/1_ab_o.jpg"_s;
    // "_h" must stay: a larger size carries another secret, so putting "_o" behind this one would
    // name a file that does not exist.
    QTest::newRow("a size with a secret of its own kept")
        << u"//live/65535/1_ab_h.jpg"_s << u"//live/65535/1_ab_h.jpg"_s;
    // "x" is no photo id, so both the size and the query are left alone.
    QTest::newRow("the query of what names no photo file kept")
        << u"/x_w.jpg?a=1"_s << u"/x_w.jpg?a=1"_s;
}

void TestSiteRules::sizeNormalisation()
{
    QFETCH(QString, address);
    QFETCH(QString, normalised);
    QCOMPARE(normalizePhotoSize(address), normalised);
}

void TestSiteRules::relativeAddressesAreResolved_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("resolved");
    // The expected addresses below are built on this page, which the test passes as a literal of
    // its own. Change both together.
    const QString page = u"http://127.0.0.1:8080/photos/someone/page2/"_s;
    QTest::newRow("absolute unchanged")
        << u"https://live.example/a%20b_m.jpg"_s << u"https://live.example/a%20b_m.jpg"_s;
    // The scheme comes from the page, which is http here, and is not raised to https.
    QTest::newRow("scheme-relative")
        << u"//live.example/1_m.jpg"_s << u"http://live.example/1_m.jpg"_s;
    QTest::newRow("root-relative") << u"/img/1_m.jpg"_s << u"http://127.0.0.1:8080/img/1_m.jpg"_s;
    QTest::newRow("relative") << u"1_m.jpg"_s
                              << u"http://127.0.0.1:8080/photos/someone/page2/1_m.jpg"_s;
    QTest::newRow("relative keeps its escapes")
        << u"a%20b_m.jpg"_s << u"http://127.0.0.1:8080/photos/someone/page2/a%20b_m.jpg"_s;
    QTest::newRow("other scheme kept") << u"ftp://x/1_m.jpg"_s << u"ftp://x/1_m.jpg"_s;
    // The bracket of the IPv6 host is never closed, so no valid address can be made and the
    // candidate comes back as it was.
    QTest::newRow("unresolvable kept") << u"//[::1/x_m.jpg"_s << u"//[::1/x_m.jpg"_s;
}

void TestSiteRules::relativeAddressesAreResolved()
{
    QFETCH(QString, candidate);
    QFETCH(QString, resolved);
    QCOMPARE(resolvePhotoAddress(candidate, QUrl(u"http://127.0.0.1:8080/photos/someone/page2/"_s)),
             resolved);
}

// Both rows expect the same answers: the hash may only speed up the search and must never decide
// by itself that two addresses are equal.
void TestSiteRules::photoListIgnoresCaseAndKeepsFirstForm_data()
{
    QTest::addColumn<bool>("everyHashCollides");
    QTest::newRow("real hash") << false;
    QTest::newRow("every hash collides") << true;
}

void TestSiteRules::photoListIgnoresCaseAndKeepsFirstForm()
{
    QFETCH(bool, everyHashCollides);
    // A hash of 7 for everything puts all entries into one bucket, so only the comparison of the
    // texts can tell them apart.
    PhotoList list =
        everyHashCollides ? PhotoList([](const QString &) { return size_t(7); }) : PhotoList();
    QVERIFY(list.offer(u"http://a/X_o.jpg"_s));
    QVERIFY(list.offer(u"http://a/y_o.jpg"_s));
    QVERIFY(!list.offer(u"HTTP://A/x_O.JPG"_s));
    QVERIFY(!list.offer(u"http://a/Y_o.jpg"_s));
    // Case is ignored beyond ASCII letters too, with the sharp s standing unchanged in both forms.
    QVERIFY(list.offer(u"http://a/stra\u00DFe_o.jpg"_s));
    QVERIFY(!list.offer(u"http://a/STRA\u00DFE_o.jpg"_s));
    QCOMPARE(list.entries(), (QStringList{u"http://a/X_o.jpg"_s, u"http://a/y_o.jpg"_s,
                                          u"http://a/stra\u00DFe_o.jpg"_s}));
    // Clearing has to empty the lookup along with the entries, or the offer below would be refused
    // as a duplicate.
    list.clear();
    QVERIFY(list.isEmpty());
    QVERIFY(list.offer(u"http://a/X_o.jpg"_s));
}

void TestSiteRules::modelScan_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QStringList>("photos"); // name, then its sizes, largest first, each
    QTest::addColumn<qint64>("count");

    const QString host = u"//live.example"_s;
    const SitePhoto photo{u"51234567890"_s, u"0a1b2c3d4e"_s, u"h"_s};
    QStringList sizes{u"51234567890_0a1b2c3d4e"_s};
    // The host has no scheme, and the scan resolves it against an https page, hence the "https:"
    // in front of each expected size.
    for (const QString &key : listedKeys(photo))
        sizes.append(u"https:"_s + host + sizePath(photo, key));
    // Starts from a complete entry and overwrites only the fields given, so each row differs from
    // a good entry in what it names. The entry sits under "main" and "x", which shows that photos
    // are found away from the usual list.
    const auto entry = [&](QJsonObject changed) {
        QJsonObject object = photoEntry(host, photo);
        for (auto it = changed.begin(); it != changed.end(); ++it)
            object.insert(it.key(), it.value());
        return modelLine(QJsonObject{{u"main"_s, QJsonObject{{u"x"_s, QJsonArray{object}}}}});
    };
    const QJsonObject oneSize{
        {u"data"_s, QJsonObject{{u"a"_s, QJsonObject{{u"url"_s, u"http://h/1_b.jpg"_s}}}}}};

    // The count of 54 is far from the single photo listed, so it can only come from the model's
    // own figure. Elsewhere -1 stands for no count.
    QTest::newRow("an album: entries in the list, references elsewhere, the count")
        << modelLine(albumModel(host, {photo}, 54)) << true << sizes << qint64(54);
    QTest::newRow("entry at another path, without data wrapper")
        << entry({{u"sizes"_s, oneSize}}) << true
        << QStringList{u"51234567890_0a1b2c3d4e"_s, u"http://h/1_b.jpg"_s} << qint64(-1);
    // An id given as a JSON number is as good as one given as text: 42 becomes the "42" in the
    // name.
    QTest::newRow("numeric id") << entry({{u"id"_s, 42}, {u"sizes"_s, oneSize}}) << true
                                << QStringList{u"42_0a1b2c3d4e"_s, u"http://h/1_b.jpg"_s}
                                << qint64(-1);
    // An id must be a number, since it becomes part of a file name. The entry is dropped, but the
    // model around it still parses.
    QTest::newRow("id that is no number")
        << entry({{u"id"_s, u"../../x"_s}}) << true << QStringList() << qint64(-1);
    // A bad secret costs less than a bad id: the photo stays and is named by its id alone.
    QTest::newRow("secret unfit for a name is left out")
        << entry({{u"secret"_s, u"../x"_s}, {u"sizes"_s, oneSize}}) << true
        << QStringList{u"51234567890"_s, u"http://h/1_b.jpg"_s} << qint64(-1);
    // A photo without one usable size could not be fetched, so it is not listed at all.
    QTest::newRow("entry without sizes")
        << entry({{u"sizes"_s, QJsonObject{{u"data"_s, QJsonObject()}}}}) << true << QStringList()
        << qint64(-1);
    // A local file, a script and a value that is no text: none is a web address, so the entry ends
    // up without sizes and drops out.
    const QJsonObject otherSchemes{
        {u"data"_s, QJsonObject{{u"a"_s, QJsonObject{{u"url"_s, u"file:///etc/passwd"_s}}},
                                {u"b"_s, QJsonObject{{u"url"_s, u"javascript:x"_s}}},
                                {u"c"_s, QJsonObject{{u"url"_s, 7}}}}}};
    QTest::newRow("sizes of other schemes dropped")
        << entry({{u"sizes"_s, otherSchemes}}) << true << QStringList() << qint64(-1);
    // Key "a" comes before "o" in the text, yet "o" is expected first, since 4000 by 3000 is
    // larger than 100 by 75. Dimensions read as 0 would leave nothing to sort by.
    const QJsonObject textSizes{
        {u"data"_s, QJsonObject{{u"a"_s, QJsonObject{{u"url"_s, u"http://h/1_a.jpg"_s},
                                                     {u"width"_s, u"100"_s},
                                                     {u"height"_s, u"75"_s}}},
                                {u"o"_s, QJsonObject{{u"url"_s, u"http://h/1_o.jpg"_s},
                                                     {u"width"_s, u"4000"_s},
                                                     {u"height"_s, 3000}}}}}};
    QTest::newRow("dimensions as numeric texts")
        << entry({{u"sizes"_s, textSizes}}) << true
        << QStringList{u"51234567890_0a1b2c3d4e"_s, u"http://h/1_o.jpg"_s, u"http://h/1_a.jpg"_s}
        << qint64(-1);
    // Written by hand because QJsonObject sorts its keys: built that way, "a" would come before
    // "z" and the order of the page could not be tested.
    QTest::newRow("order of the text, not of the keys")
        << QByteArray("modelExport: {\"z\":[{\"id\":\"2\",\"sizes\":{\"data\":{\"m\":{\"url\":"
                      "\"http:\\/\\/h\\/2.jpg\"}}}}],\"a\":[{\"id\":\"1\",\"sizes\":{\"data\":{"
                      "\"m\":{\"url\":\"http:\\/\\/h\\/1.jpg\"}}}}]},")
        << true << QStringList{u"2"_s, u"http://h/2.jpg"_s, u"1"_s, u"http://h/1.jpg"_s}
        << qint64(-1);
    QTest::newRow("no model marker")
        << QByteArray("var x = {\"id\":1};") << false << QStringList() << qint64(-1);
    QTest::newRow("does not parse") << QByteArray("modelExport: {\"main\": [1, 2,, 3]},") << false
                                    << QStringList() << qint64(-1);
    QTest::newRow("cut short") << modelLine(albumModel(host, {photo}, 1)).chopped(40) << false
                               << QStringList() << qint64(-1);
    // The padding alone is as long as a model may be, so the braces and the key around it push the
    // model over the cap.
    QTest::newRow("longer than any model")
        << "modelExport: {\"a\":\"" + QByteArray(MaxModelCharacters, 'a') + "\"}," << false
        << QStringList() << qint64(-1);
    // Here the model is tiny and only the spaces behind it are too many, so the line's length is
    // checked apart from the model's.
    QTest::newRow("on a line longer than any page's")
        << "modelExport: {\"a\":1}," + QByteArray(MaxPageLineCharacters, ' ') << false
        << QStringList() << qint64(-1);
    // The brackets balance, so nothing but the depth can be the reason for refusing the line.
    QTest::newRow("nested deeper than the parser goes")
        << "modelExport: {\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "},"
        << false << QStringList() << qint64(-1);
}

void TestSiteRules::modelScan()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, parses);
    QFETCH(QStringList, photos);
    QFETCH(qint64, count);

    const QString text = QString::fromUtf8(line);
    // The quick test for a model line has to agree with a plain search for the marker, even on
    // lines whose model is then refused.
    QCOMPARE(isModelLine(text), text.contains(u"modelExport:"_s));
    const std::optional<PageModel> model =
        scanModelLine(text, QUrl(u"https://www.flickr.com/photos/someone/"_s));
    QCOMPARE(model.has_value(), parses);
    // Flattens the photos into the form of the "photos" column: a name, then its sizes. A refused
    // model gives an empty list.
    QStringList found;
    for (const ListedPhoto &photo : model ? model->photos : QList<ListedPhoto>())
        found += QStringList{photo.name} + photo.sizes;
    QCOMPARE(found, photos);
    // A model without "set-models" yields a default entry, whose count must be -1 as well for
    // these rows to pass.
    QCOMPARE(model ? model->counts.value(u"set-models"_s).count : -1, count);
}

void TestSiteRules::longModelLetsTheWindowAnswer()
{
    // A model near its cap, of small entries: the scan asks to go on, and ends when told not to.
    QByteArray line = "modelExport: {\"main\":{\"photo-models\":[";
    for (int i = 0; i < 150000; ++i) {
        // The ids run from 51000000000 to 51000149999, which is more than 32 bits hold, hence the
        // LL.
        const QByteArray id = QByteArray::number(51000000000LL + i);
        line += (i ? "," : "") + QByteArray("{\"id\":\"") + id +
                "\",\"sizes\":{\"data\":{\"m\":{\"url\":\"\\/\\/h\\/" + id + ".jpg\"}}}}";
    }
    line += "]}},";
    const QString text = QString::fromUtf8(line);
    const QUrl page(u"https://www.flickr.com/photos/someone/"_s);
    int asked = 0;
    // The callback is asked in the course of the scan: true lets it go on, false ends it.
    const std::optional<PageModel> model = scanModelLine(text, page, [&asked] {
        ++asked;
        return true;
    });
    QVERIFY(model);
    QCOMPARE(model->photos.size(), 150000);
    // The last id, 51000149999, shows that the scan reached the end of the list and did not stop
    // part of the way.
    QCOMPARE(model->photos.last().sizes, QStringList{u"https://h/51000149999.jpg"_s});
    // Without this check a scan that never asks would pass everything above while blocking its
    // caller.
    QVERIFY(asked > 0);
    // A scan told to stop gives no model at all, not the photos found so far.
    QVERIFY(!scanModelLine(text, page, [] { return false; }));
}

void TestSiteRules::modelAtItsCapPassesThePageReader_data()
{
    QTest::addColumn<QByteArray>("mark"); // the page's byte-order mark
    QTest::addColumn<bool>("utf16");
    QTest::newRow("a page of bytes") << QByteArray() << false;
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") << true;
}

void TestSiteRules::modelAtItsCapPassesThePageReader()
{
    // The page reader once refused this page whole: its line cap was the model's own, and the
    // model's line holds more than the model.
    QFETCH(QByteArray, mark);
    QFETCH(bool, utf16);
    const QByteArray photo = R"({"main":{"photo-models":[{"id":"51234567890","sizes":{"data":)"
                             R"({"m":{"url":"https:\/\/h\/51234567890_0a1b2c3d4e.jpg"}}}}]},)"
                             R"("padding":")";
    // Two characters are kept back for the closing quote and brace: the photo part, the padding
    // and these 2 add up to exactly the cap.
    const QByteArray model = photo + QByteArray(MaxModelCharacters - photo.size() - 2, 'a') + "\"}";
    QCOMPARE(model.size(), MaxModelCharacters);
    const QByteArray text = "<html>\n<script>\n    modelExport: " + model + ",\n</script>\n";
    QByteArray page = mark;
    if (utf16) {
        // The text is plain ASCII, so each byte becomes one UTF-16 unit and the page takes two
        // bytes for each character.
        const QString wide = QString::fromLatin1(text);
        page += QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    } else {
        page += text;
    }
    PageLineDecoder decoder;
    QVERIFY(decoder.feed(page));
    const QStringList lines = decoder.finish();
    // The lines are "<html>", "<script>", the model and "</script>". The last line break adds no
    // empty fifth, and the model is at index 2.
    QCOMPARE(lines.size(), 4);
    const std::optional<PageModel> found = scanModelLine(lines[2], QUrl(P + u"photos/someone/"_s));
    QVERIFY(found);
    QCOMPARE(found->photos.size(), 1);
    QCOMPARE(found->photos[0].sizes, QStringList{u"https://h/51234567890_0a1b2c3d4e.jpg"_s});
}

void TestSiteRules::thumbnailScan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("photos");

    const QString a = u"https://live.example/65535/51234567890_0a1b2c3d4e_z.jpg"_s;
    const QString b = u"https://live.example/65535/51234567891_5f6e7d8c9b.png"_s;
    // The tag opens on one line and its source follows on the next, so the scan must remember
    // across lines that it is inside an image tag.
    QTest::newRow("src on a later line, protocol-relative")
        << QStringList{u"<img"_s,
                       u"    src=\"//live.example/65535/51234567890_0a1b2c3d4e_z.jpg\""_s,
                       u"    loading=\"lazy\" />"_s}
        << QStringList{a};
    // The expected order is that of the text, with the higher id first, so the scan must not sort.
    QTest::newRow("two tags on one line, in order")
        << QStringList{u"<img src=\""_s + b + u"\"><img alt=\"\" src=\""_s + a + u"\">"_s}
        << QStringList{b, a};
    // Each misses the form of a photo file: no id and secret, an "@" in the name, a secret that is
    // not hexadecimal, and an extension that is not accepted.
    QTest::newRow("icons, avatars and sprites are no photos")
        << QStringList{u"<img src=\"https://s.example/images/spaceball.gif\">"_s,
                       u"<img src=\"https://s.example/buddyicons/12345678@N00_r.jpg\">"_s,
                       u"<img src=\"https://s.example/1234_zzzz_m.jpg\">"_s,
                       u"<img src=\"https://s.example/1234_abcd_m.webp\">"_s}
        << QStringList();
    // The attribute's name has to be "src" as a whole: "data-src" only ends with it and "srcset"
    // only begins with it.
    QTest::newRow("data-src and srcset are not the source")
        << QStringList{u"<img data-src=\""_s + a + u"\" srcset=\""_s + b + u" 2x\">"_s}
        << QStringList();
    // The ">" ends the tag, so a "src" on the next line belongs to no image.
    QTest::newRow("src after the tag has ended")
        << QStringList{u"<img alt=\"x\">"_s, u"src=\""_s + a + u"\""_s} << QStringList();
    QTest::newRow("a longer tag name is no image")
        << QStringList{u"<imgx src=\""_s + a + u"\">"_s} << QStringList();
}

void TestSiteRules::thumbnailScan()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, photos);
    QStringList found;
    scanThumbnails(lines, QUrl(u"https://www.flickr.com/photos/someone/"_s),
                   [&found](const QString &address) { found.append(address); });
    QCOMPARE(found, photos);
}

// A photo file is recognised by the id in its name, so folder and size do not make it another
// photo. Other addresses are compared as a whole.
void TestSiteRules::onePhotoByItsId()
{
    PhotoList list;
    QVERIFY(list.offer(u"https://live.example/1/51234567890_0a1b2c3d4e_o.jpg"_s));
    QVERIFY(!list.offer(u"https://live.example/2/51234567890_0a1b2c3d4e_o.jpg"_s)); // folder
    QVERIFY(!list.offer(u"https://live.example/1/51234567890_0a1b2c3d4e.jpg"_s));   // size
    // The id differs in its last digit only, which is enough for a second photo.
    QVERIFY(list.offer(u"https://live.example/1/51234567891_0a1b2c3d4e_o.jpg"_s));
    // What names no photo file is one photo per address, as before.
    QVERIFY(list.offer(u"https://live.example/1/a.jpg"_s));
    QVERIFY(list.offer(u"https://live.example/2/a.jpg"_s));
    // Two photos told apart by id and two told apart by address; the two refused offers left
    // nothing behind.
    QCOMPARE(list.size(), 4);
}

void TestSiteRules::photoMetBothWaysIsOnePhoto_data()
{
    QTest::addColumn<bool>("thumbnailFirst");
    QTest::newRow("thumbnail first") << true;
    QTest::newRow("model first") << false;
}

void TestSiteRules::photoMetBothWaysIsOnePhoto()
{
    QFETCH(bool, thumbnailFirst);
    const QString thumbnail = u"https://live.example/65535/51234567890_0a1b2c3d4e_o.jpg"_s;
    // The original has another secret than the thumbnail, as larger sizes may, and the last
    // address goes beyond ASCII for the packing check at the end.
    const ListedPhoto listed{51234567890,
                             u"51234567890_0a1b2c3d4e"_s,
                             {u"https://live.example/65535/51234567890_1565d2c3d4e_o.jpg"_s,
                              u"https://live.example/65535/51234567890_0a1b2c3d4e_b.jpg"_s,
                              u"https://live.example/\u00E9t\u00E9_b.jpg"_s}};
    PhotoList list;
    // An unrelated photo takes index 0, so the one under test sits at 1 and an update made to the
    // wrong entry would show.
    QVERIFY(list.offer(u"https://live.example/1_aa_o.jpg"_s));
    QVERIFY(thumbnailFirst ? list.offer(thumbnail) : list.offerListed(listed));
    // Whichever way comes second is refused as a duplicate. With the thumbnail first, the refused
    // listing still has to hand over its name and sizes, which the checks below look for.
    QVERIFY(!(thumbnailFirst ? list.offerListed(listed) : list.offer(thumbnail)));
    QVERIFY(!list.offerListed(listed));
    QCOMPARE(list.size(), 2);
    // A photo known only by its address has no list of sizes.
    QVERIFY(list.listing(0).sizes.isEmpty());
    QCOMPARE(list.listing(1).name, listed.name);
    QCOMPARE(list.listing(1).sizes, listed.sizes); // the model's sizes are what is tried
    // The same photo id under another secret is still that one photo: ids tell photos apart.
    QVERIFY(!list.offer(u"https://live.example/65535/51234567890_ffff_o.jpg"_s));
    QCOMPARE(unpackAddresses(packAddresses(listed.sizes)), listed.sizes);
}

// A video stays a video wherever the list goes, and a listing that says so late is heard.
void TestSiteRules::listKeepsEachItemsKind()
{
    const auto listed = [](quint64 id, ListedMedia media) {
        const QString name = QString::number(id) + u"_ab"_s;
        return ListedPhoto{id, name, {u"https://live.example/"_s + name + u"_b.jpg"_s}, media};
    };
    PhotoList list;
    QVERIFY(list.offerListed(listed(1, ListedMedia::Photo)));
    QVERIFY(list.offerListed(listed(2, ListedMedia::Video)));
    QVERIFY(list.offerListed(listed(3, ListedMedia::Other)));
    QVERIFY(list.offerListed(listed(4, ListedMedia::Photo)));
    // False means that no entry was added, yet the kind is taken over: photo 4 is expected as a
    // video below.
    QVERIFY(!list.offerListed(listed(4, ListedMedia::Video))); // the API's word after the page's
    // The change goes one way only. Were a later "photo" obeyed, the result would depend on which
    // source was read last.
    QVERIFY(!list.offerListed(listed(2, ListedMedia::Photo))); // a photo's word changes nothing
    // The target already holds one photo, so the copied entries land one place further on and
    // their kinds must move with them.
    PhotoList copied;
    QVERIFY(copied.offer(u"https://live.example/9_cd_b.jpg"_s));
    // The result is the number of entries added, which here is all 4, as id 9 matches none of
    // them.
    QCOMPARE(copied.offerAll(list), 4);
    for (const PhotoList *kept : {&list, &copied}) {
        // Skips the entry that the copy had of its own, so the same four checks serve both lists.
        const qsizetype at = kept == &copied ? 1 : 0;
        QCOMPARE(kept->listing(at).media, ListedMedia::Photo);
        QCOMPARE(kept->listing(at + 1).media, ListedMedia::Video);
        QCOMPARE(kept->listing(at + 2).media, ListedMedia::Other);
        QCOMPARE(kept->listing(at + 3).media, ListedMedia::Video);
    }
    QCOMPARE(copied.listing(0).media, ListedMedia::Photo);
    list.clear();
    QVERIFY(list.offerListed(listed(5, ListedMedia::Photo)));
    QCOMPARE(list.listing(0).media, ListedMedia::Photo); // nothing of the list before
}

// The stem comes from the listing and only the extension from the address; "jpg" stands in where
// the address has none that will do.
void TestSiteRules::listedFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("jpeg") << u"https://h/1_2_o.jpg"_s << u"1_ab.jpg"_s;
    QTest::newRow("png original") << u"https://h/1_2_o.png"_s << u"1_ab.png"_s;
    QTest::newRow("query left out") << u"https://h/1_2_o.gif?s=1"_s << u"1_ab.gif"_s;
    QTest::newRow("no extension") << u"https://h/photo"_s << u"1_ab.jpg"_s;
    // The extension holds an escaped slash, so it is not copied into the name.
    QTest::newRow("odd extension") << u"https://h/1.j%2Fpg"_s << u"1_ab.jpg"_s;
}

void TestSiteRules::listedFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    // The namespace is needed because inside the class this slot's own name hides the function
    // under test.
    QCOMPARE(Shutterhoard::listedFileName(u"1_ab"_s, address), name);
}

void TestSiteRules::fileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("original") << Host + u"5678_9abc_o.jpg"_s << u"5678_9abc.jpg"_s << true;
    QTest::newRow("no size code") << Host + u"5678.jpg"_s << u"5678.jpg"_s << true;
    // Only the first "_o.jpg" loses its "_o"; the second stays in the name.
    QTest::newRow("_o.jpg once") << u"http://a/x_o.jpg_o.jpg"_s << u"x.jpg_o.jpg"_s << true;
    // A backslash or a colon can separate folders or drives on Windows, so what stands before it
    // is cut off just as before a "/".
    QTest::newRow("backslash ends a part") << u"http://a/b\\c_o.jpg"_s << u"c.jpg"_s << true;
    QTest::newRow("colon ends a part") << u"http://a/b:c_o.jpg"_s << u"c.jpg"_s << true;
    // The name then ends in "jpg?x=1", which is no photo extension, so it is refused.
    QTest::newRow("query stays in the name, which is no photo's")
        << u"http://a/b_o.jpg?x=1"_s << u"b.jpg?x=1"_s << false;
    QTest::newRow("hidden file") << u"http://a/.bashrc"_s << u".bashrc"_s << false;
    QTest::newRow("hidden photo") << u"http://a/.x_o.jpg"_s << u".x.jpg"_s << false;
    QTest::newRow("not a photo file") << u"http://a/run.sh"_s << u"run.sh"_s << false;
    QTest::newRow("photo extensions in any case") << u"http://a/X.JPEG"_s << u"X.JPEG"_s << true;
    // The "_o" is dropped only before ".jpg"; in a PNG's name it stays.
    QTest::newRow("png") << u"http://a/x_o.png"_s << u"x_o.png"_s << true;
    QTest::newRow("gif") << u"http://a/x.gif"_s << u"x.gif"_s << true;
    QTest::newRow("control character") << u"http://a/a\u0001b.jpg"_s << u"a\u0001b.jpg"_s << false;
    QTest::newRow("DEL") << u"http://a/a\u007Fb.jpg"_s << u"a\u007Fb.jpg"_s << false;
    QTest::newRow("line separator") << u"http://a/a\u2028b.jpg"_s << u"a\u2028b.jpg"_s << false;
    QTest::newRow("paragraph separator")
        << u"http://a/spoof\u2029Done\u2029.jpg"_s << u"spoof\u2029Done\u2029.jpg"_s << false;
    // U+202E makes the text after it show from right to left, so the name seen on screen would not
    // be the name on disk.
    QTest::newRow("format character (right-to-left override)")
        << u"http://a/gpj.\u202Eexe.jpg"_s << u"gpj.\u202Eexe.jpg"_s << false;
    QTest::newRow("accented letters are fine")
        << u"http://a/\u00E9t\u00E9.jpg"_s << u"\u00E9t\u00E9.jpg"_s << true;
    QTest::newRow("ends with slash") << u"http://a/b/"_s << QString() << false;
    QTest::newRow("dot") << u"http://a/b/."_s << u"."_s << false;
    QTest::newRow("dot dot") << u"http://a/b/.."_s << u".."_s << false;
    QTest::newRow("backslash dot dot") << u"http://a/b\\.."_s << u".."_s << false;
    // The lengths are given because a NUL would otherwise end the text: the address has 12
    // characters, NUL included, and the name 3.
    QTest::newRow("NUL") << QString::fromUtf16(u"http://a/b\0c", 12)
                         << QString::fromUtf16(u"b\0c", 3) << false;
}

void TestSiteRules::fileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(photoFileName(address), name);
    // Judged by the name that was cut out, not by the address, since the name is what reaches the
    // disk.
    QCOMPARE(isUsableFileName(name), usable);
}

void TestSiteRules::attemptAddresses()
{
    // Two parts end in "_o.jpg", which shows that an attempt changes only the first of them.
    const QString photo = u"http://a/1_o.jpg/2_o.jpg"_s;
    QStringList fetched;
    for (int attempt = 1; attempt <= PhotoAttempts; ++attempt)
        fetched.append(attemptAddress(photo, attempt));
    // Attempt 1 takes the address as it is, attempts 2 to 8 go through the seven size codes, and 9
    // to 11 return to the original. Changing PhotoAttempts therefore breaks the comparison.
    QStringList expected{photo};
    for (const QString &code : {u"b"_s, u"z"_s, u"c"_s, u"n"_s, u"m"_s, u"t"_s, u"q"_s})
        expected.append(u"http://a/1_"_s + code + u".jpg/2_o.jpg"_s);
    expected << photo << photo << photo;
    QCOMPARE(fetched, expected);
    // Attempt 4 would put "_c" in place of "_o", but this address has no size to replace and stays
    // the same.
    QCOMPARE(attemptAddress(u"http://a/1.jpg"_s, 4), u"http://a/1.jpg"_s);
}

void TestSiteRules::packedAddressesRoundTrip_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("mostBytes"); // the packed form is at most this long; -1: any length

    const QString photo = u"https://live.staticflickr.com/65535/51234567890_0a1b2c3d4e_"_s;
    QTest::newRow("none") << QStringList() << 0;
    QTest::newRow("one") << QStringList{u"https://h/1_o.jpg"_s} << -1;
    // Each address is stored as a shared count, a rest count and the rest. The first takes 2 + 64
    // bytes, the others 2 + 5 each, as they share 59 characters: 66 + 7 + 7 = 80, exactly the
    // limit.
    QTest::newRow("sizes share their start")
        << QStringList{photo + u"o.jpg"_s, photo + u"b.jpg"_s, photo + u"z.jpg"_s}
        << int(photo.size() + 5 + 2 * 8);
    // The repeat shares all 64 characters and has no rest, so it costs two count bytes: 68 in all,
    // within the limit of 69.
    QTest::newRow("the same address twice")
        << QStringList{photo + u"o.jpg"_s, photo + u"o.jpg"_s} << int(photo.size() + 5 + 4 + 1);
    // Empty addresses must keep their places: three go in and three come out.
    QTest::newRow("empty ones among them") << QStringList{QString(), u"a"_s, QString()} << -1;
    // "abc" shares two characters and adds one. "a" then shares one and adds nothing, so a rest of
    // 0 is valid.
    QTest::newRow("one a prefix of the next") << QStringList{u"ab"_s, u"abc"_s, u"a"_s} << -1;
    QTest::newRow("beyond ASCII") << QStringList{u"https://h/caf\u00E9_\U0001F600.jpg"_s,
                                                 u"https://h/caf\u00E9_x.jpg"_s}
                                  << -1;
    // The neighbours share part of a character: in UTF-8 the two accented letters have the same
    // first byte and the two emoji the same first three. A start shared by bytes must not spoil
    // either.
    QTest::newRow("ASCII and beyond by turns")
        << QStringList{u"https://h/a.jpg"_s, u"https://h/\u00E9.jpg"_s, u"https://h/\u00E8.jpg"_s,
                       u"https://h/b.jpg"_s, u"https://h/\U0001F600"_s, u"https://h/\U0001F601"_s,
                       u"https://h/c"_s}
        << -1;
    // A count byte carries seven bits, so 300 needs two of them and 20000 needs three.
    QTest::newRow("lengths past one count byte")
        << QStringList{QString(300, u'x'), QString(300, u'x') + QString(20000, u'y')} << -1;
}

void TestSiteRules::packedAddressesRoundTrip()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, mostBytes);
    const QByteArray packed = packAddresses(addresses);
    QCOMPARE(unpackAddresses(packed), addresses);
    if (mostBytes >= 0)
        QCOMPARE_LE(packed.size(), mostBytes);
    // A cut packed form unpacks to what it still holds, never past its end.
    for (qsizetype cut = 0; cut < qMin<qsizetype>(packed.size(), 64); ++cut)
        QVERIFY(unpackAddresses(packed.left(cut)).size() <= addresses.size());
}

void TestSiteRules::packedCountsPastTheBytesAreCut()
{
    // Shared 0, then a rest of 2^64 - 1: only the three bytes there are taken.
    const QByteArray huge("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"
                          "abc",
                          14);
    // Nine bytes of FF carry 63 bits and the 01 the last one. The literal is split before "abc"
    // because the hex escape would swallow those letters, and its length is given because it
    // starts with a NUL.
    QCOMPARE(unpackAddresses(huge), QStringList{u"abc"_s});
    // A shared count past the address before it shares what there is.
    const QByteArray shared("\x00\x02"
                            "ab"
                            "\xFF\xFF\x03\x01"
                            "c",
                            9);
    // FF FF 03 is a shared count of 65535, but the address before it is only "ab". Both its
    // characters are shared, and the rest "c" makes "abc".
    QCOMPARE(unpackAddresses(shared), (QStringList{u"ab"_s, u"abc"_s}));
}

void TestSiteRules::lineMarkers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("found");

    QTest::newRow("at the start") << u"modelExport: {}"_s << 0 << 0;
    // The "E" is the marker's sixth character, so the ones at 0 and 2 would put its start before
    // the line. The one at 9 gives 9 - 5 = 4.
    QTest::newRow("after its rare character") << u"E E modelExport:"_s << 0 << 4;
    // The "E" at 7 puts the start at 2, but the marker's 12 characters would run to 14 in a line
    // of 12.
    QTest::newRow("cut at the line's end") << u"x modelExpor"_s << 0 << -1;
    QTest::newRow("its rare character alone") << u"EEEEEEEEEEEE"_s << 0 << -1;
    QTest::newRow("the first of two") << u"modelExport:modelExport:"_s << 0 << 0;
    // The "E" at 5 leads to 0, which lies before the place asked, so the next one, at 17, gives
    // 12.
    QTest::newRow("from a place on") << u"modelExport:modelExport:"_s << 1 << 12;
    QTest::newRow("an empty line") << QString() << 0 << -1;
}

// A marker is found by its rare character, never before the place asked nor past the line.
void TestSiteRules::lineMarkers()
{
    QFETCH(QString, line);
    QFETCH(int, from);
    QFETCH(int, found);
    // The 5 is the index of "E" in the text. The two must be changed together, as the start is
    // counted back from that character.
    const LineMarker marker{u"modelExport:", 5};
    QCOMPARE(marker.in(line, from), qsizetype(found));
    // A plain search serves as the yardstick: looking for one character first may change the speed
    // but not the answer.
    QCOMPARE(marker.in(line, from), line.indexOf(marker.text, from));
}

// No application object is created, so code tested here must not need an event loop.
QTEST_APPLESS_MAIN(TestSiteRules)
#include "tst_SiteRules.moc"
