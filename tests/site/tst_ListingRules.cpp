// The rules of listing a gallery as a whole: its identity, the page's key, the API's answers
// and the order of a listed photo's sizes.
#include "ApiAnswer.h"
#include "GalleryIdentity.h"
#include "JsonCursor.h"
#include "ListedPhoto.h"
#include "PageModel.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Shutterhoard::GalleryKind)
Q_DECLARE_METATYPE(ApiAnswer::Stat)

namespace {

const QString P = u"https://www.flickr.com/"_s;

QByteArray answerOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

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

QStringList namesAndSizes(const QList<ListedPhoto> &photos)
{
    QStringList found;
    for (const ListedPhoto &photo : photos)
        found += QStringList{photo.name} + photo.sizes;
    return found;
}

} // namespace

class TestListingRules : public QObject
{
    Q_OBJECT

private slots:
    void galleryIdentity_data();
    void galleryIdentity();
    void nsid_data();
    void nsid();
    void siteKey_data();
    void siteKey();
    void jsonCursorChecksWhatItSkips_data();
    void jsonCursorChecksWhatItSkips();
    void jsonCursorReadsValues();
    void sizeOrder_data();
    void sizeOrder();
    void listingAnswer_data();
    void listingAnswer();
    void longAnswerLetsTheWindowAnswer();
    void lookupAnswer_data();
    void lookupAnswer();
    void modelTellsWhatTheListingNeeds();
};

void TestListingRules::galleryIdentity_data()
{
    using Kind = GalleryKind;
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("tagMode");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("albumId");
    QTest::addColumn<QString>("tag");

    QTest::newRow("photostream") << P + u"photos/someone/"_s << false << Kind::Photostream
                                 << u"someone"_s << QString() << QString();
    QTest::newRow("photostream page")
        << P + u"photos/someone/page3/"_s << false << Kind::Photostream << u"someone"_s << QString()
        << QString();
    QTest::newRow("album") << P + u"photos/someone/albums/72157/"_s << false << Kind::Album
                           << u"someone"_s << u"72157"_s << QString();
    QTest::newRow("set, as og:url names albums")
        << P + u"photos/12345678@N00/sets/72157/"_s << false << Kind::Album << u"12345678@N00"_s
        << u"72157"_s << QString();
    QTest::newRow("favourites") << P + u"photos/someone/favorites/"_s << false << Kind::Favourites
                                << u"someone"_s << QString() << QString();
    QTest::newRow("a member's tag, decoded")
        << P + u"photos/someone/tags/red%20sky/"_s << true << Kind::Tags << u"someone"_s
        << QString() << u"red sky"_s;
    QTest::newRow("a tag of the whole site") << P + u"photos/tags/sunset/"_s << true << Kind::Other
                                             << QString() << QString() << QString();
    QTest::newRow("album id that is no number")
        << P + u"photos/someone/albums/x1/"_s << false << Kind::Other << QString() << QString()
        << QString();
    QTest::newRow("a curated gallery") << P + u"photos/someone/galleries/7/"_s << false
                                       << Kind::Other << QString() << QString() << QString();
    QTest::newRow("another site") << u"https://www.flickr.com.example/photos/someone/"_s << false
                                  << Kind::Other << QString() << QString() << QString();
    QTest::newRow("not a member's page")
        << P + u"groups/x/pool/"_s << false << Kind::Other << QString() << QString() << QString();
}

void TestListingRules::galleryIdentity()
{
    QFETCH(QString, address);
    QFETCH(bool, tagMode);
    QFETCH(GalleryKind, kind);
    QFETCH(QString, member);
    QFETCH(QString, albumId);
    QFETCH(QString, tag);

    const GalleryIdentity gallery =
        identifyGallery(address, P, tagMode ? GalleryKind::Tags : GalleryKind::Other);
    QCOMPARE(gallery.kind, kind);
    QCOMPARE(gallery.member, member);
    QCOMPARE(gallery.albumId, albumId);
    QCOMPARE(gallery.tag, tag);
}

void TestListingRules::nsid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isOne");
    QTest::newRow("an NSID") << u"12345678@N00"_s << true;
    QTest::newRow("a path alias") << u"someone"_s << false;
    QTest::newRow("one digit after N") << u"12345678@N0"_s << false;
    QTest::newRow("letters before @") << u"1234a678@N00"_s << false;
    QTest::newRow("nothing before @") << u"@N00"_s << false;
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
    const QString key = u"0123456789abcdef0123456789ABCDEF"_s;
    QTest::newRow("as pages set it")
        << u"root.YUI_config.flickr.api.site_key = \""_s + key + u"\";"_s << key;
    QTest::newRow("without blanks")
        << u"x;root.YUI_config.flickr.api.site_key=\""_s + key + u"\";"_s << key;
    QTest::newRow("the fetched time is no key")
        << u"root.YUI_config.flickr.api.site_key_fetched = \""_s + key + u"\";"_s << QString();
    QTest::newRow("31 digits") << u"root.YUI_config.flickr.api.site_key = \""_s + key.chopped(1) +
                                      u"\";"_s
                               << QString();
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
    QCOMPARE(scanSiteKey({u"<script>"_s, line, u"</script>"_s}), key);
}

void TestListingRules::jsonCursorChecksWhatItSkips_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("an object of every kind of value")
        << QByteArray(R"( {"a":[1,-2.5e3,0,"x\"y",true,false,null,{},[]],"b":{"c":"\u00e9"}} )")
        << true;
    QTest::newRow("a lone value") << QByteArray("\"text\"") << true;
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
    QTest::newRow("raw control character") << QByteArray("[\"a\x01\"]") << false;
    QTest::newRow("word cut short") << QByteArray("[tru]") << false;
    QTest::newRow("text after the value") << QByteArray("{} x") << false;
    QTest::newRow("two values") << QByteArray("{}{}") << false;
    QTest::newRow("a number out of range") << QByteArray("[1e400]") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestListingRules::jsonCursorChecksWhatItSkips()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    JsonCursor json(text);
    json.skipValue();
    QCOMPARE(json.endsWell(), valid);
}

void TestListingRules::jsonCursorReadsValues()
{
    JsonCursor json(
        R"({"s":"a\/b\u00e9\ud83d\ude00\ud800","n":"12","x":7,"o":{"deep":[1]},"t":true})");
    QVERIFY(json.enterObject());
    QByteArrayView key;
    QVERIFY(json.nextMember(key));
    QCOMPARE(key, "s");
    QCOMPARE(json.readText(), u"a/b\u00e9\U0001F600\uFFFD"_s);
    QVERIFY(json.nextMember(key));
    QCOMPARE(json.readNumber(), std::optional<double>(12));
    QVERIFY(json.nextMember(key));
    QCOMPARE(json.readNumber(), std::optional<double>(7));
    QVERIFY(json.nextMember(key));
    QCOMPARE(key, "o");
    QCOMPARE(json.readText(), QString()); // an object is no text: skipped whole
    QVERIFY(json.nextMember(key));
    QCOMPARE(json.readValue(), QJsonValue(true));
    QVERIFY(!json.nextMember(key));
    QVERIFY(json.endsWell());
}

void TestListingRules::sizeOrder_data()
{
    QTest::addColumn<QList<ListedSize>>("sizes");
    QTest::addColumn<QStringList>("ordered");

    const ListedSize original{u"o"_s, 4096, 2731, true};
    const ListedSize copy{u"4k"_s, 4096, 2731, false};
    const ListedSize large{u"k"_s, 2048, 1365, false};
    QTest::newRow("largest first")
        << QList<ListedSize>{large, copy} << QStringList{u"4k"_s, u"k"_s};
    QTest::newRow("the original before a copy of its size")
        << QList<ListedSize>{large, copy, original} << QStringList{u"o"_s, u"4k"_s, u"k"_s};
    QTest::newRow("a larger copy before a smaller original")
        << QList<ListedSize>{{u"o"_s, 1024, 683, true}, large} << QStringList{u"k"_s, u"o"_s};
    QTest::newRow("each address once") << QList<ListedSize>{large, large} << QStringList{u"k"_s};
    QTest::newRow("negative sizes count as none")
        << QList<ListedSize>{{u"a"_s, -5000, -5000, false}, large} << QStringList{u"k"_s, u"a"_s};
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
    if (sizes.size() > MaxListedSizes) {
        QCOMPARE(addresses.size(), MaxListedSizes);
        QCOMPARE(addresses.first(), ordered.first());
    } else {
        QCOMPARE(addresses, ordered);
    }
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
    for (const QString &key : listedKeys(photo))
        listed.append(u"https://live.example"_s + sizePath(photo, key));
    const QJsonObject entry = apiPhotoEntry(u"https://live.example"_s, photo);
    const auto changed = [&entry](const QJsonObject &changes) {
        QJsonObject object = entry;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    };

    QTest::newRow("photos, numbers as numbers and texts")
        << answerOf(photosAnswer({entry}, u"612"_s, u"2"_s)) << Stat::Ok << 0 << qint64(612)
        << qint64(2) << listed;
    QJsonObject album = photosAnswer({entry}).value(u"photos"_s).toObject();
    QTest::newRow("an album's photoset") << answerOf({{u"photoset"_s, album}, {u"stat"_s, u"ok"_s}})
                                         << Stat::Ok << 0 << qint64(2) << qint64(1) << listed;
    QTest::newRow("wrapped in the site's callback")
        << "jsonFlickrApi(" + answerOf(photosAnswer({entry})) + ");" << Stat::Ok << 0 << qint64(2)
        << qint64(1) << listed;
    QTest::newRow("a numeric id, addresses of other schemes left out")
        << answerOf(photosAnswer({changed({{u"id"_s, 42},
                                           {u"url_h"_s, u"file:///etc/passwd"_s},
                                           {u"url_l"_s, u"javascript:x"_s},
                                           {u"url_c"_s, 7}})}))
        << Stat::Ok << 0 << qint64(2) << qint64(1)
        << (QStringList{u"42_0a1b2c3d4e"_s} + listed.mid(4));
    QTest::newRow("entries without an id or sizes are passed over")
        << answerOf(photosAnswer(
               {changed({{u"id"_s, u"../x"_s}}), QJsonObject{{u"id"_s, u"5"_s}}, 7, entry}))
        << Stat::Ok << 0 << qint64(2) << qint64(1) << listed;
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
    QTest::newRow("the site's failure")
        << QByteArray(
               R"x({"stat":"fail","code":100,"message":"Invalid API Key (Key has expired)"})x")
        << Stat::Fail << 100 << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("a failure's code as text")
        << QByteArray(R"({"stat":"fail","code":"105"})") << Stat::Fail << 105 << qint64(0)
        << qint64(0) << QStringList();
    QTest::newRow("not JSON") << QByteArray("<html>") << Stat::Unreadable << 0 << qint64(0)
                              << qint64(0) << QStringList();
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
    QTest::newRow("a billion pages, bounded later")
        << answerOf(photosAnswer({entry}, 2, 1e9)) << Stat::Ok << 0 << qint64(2)
        << qint64(1000000000) << listed;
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

    const ApiAnswer answer = readListingAnswer(bytes);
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
    for (int i = 1; i <= 300000; ++i)
        bytes += (i > 1 ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i) +
                 R"(","url_o":"https:\/\/h\/)" + QByteArray::number(i) + R"(.jpg"})";
    bytes += "]}}";
    int asked = 0;
    const ApiAnswer answer = readListingAnswer(bytes, [&asked] {
        ++asked;
        return true;
    });
    QCOMPARE(answer.photos.size(), 300000);
    QVERIFY(asked > 0);
    QCOMPARE(readListingAnswer(bytes, [] { return false; }).stat, ApiAnswer::Stat::Unreadable);
}

void TestListingRules::lookupAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("nsid");
    QTest::newRow("the member") << QByteArray(R"({"user":{"id":"12345678@N00"},"stat":"ok"})")
                                << u"12345678@N00"_s;
    QTest::newRow("an id that is no NSID")
        << QByteArray(R"({"user":{"id":"../x"},"stat":"ok"})") << QString();
    QTest::newRow("not found") << QByteArray(
                                      R"({"stat":"fail","code":1,"message":"User not found"})")
                               << QString();
}

void TestListingRules::lookupAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, nsid);
    const ApiAnswer answer = readLookupAnswer(bytes);
    QCOMPARE(answer.nsid, nsid);
    QCOMPARE(answer.stat == ApiAnswer::Stat::Ok, !nsid.isEmpty());
}

void TestListingRules::modelTellsWhatTheListingNeeds()
{
    const SitePhoto photo{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s};
    const QUrl page(P + u"photos/someone/"_s);
    const auto scan = [&page](const QJsonObject &model) {
        return scanModelLine(QString::fromUtf8(modelLine(model)), page);
    };
    const std::optional<PageModel> part = scan(albumModel(u"//h"_s, {photo}, 54));
    QVERIFY(part);
    QCOMPARE(part->listedToEnd, std::optional<bool>(false));
    QCOMPARE(part->memberNsids, (QHash<QString, QString>{{u"someone"_s, u"12345678@N00"_s}}));
    const std::optional<PageModel> whole = scan(albumModel(u"//h"_s, {photo}, 1));
    QVERIFY(whole);
    QCOMPARE(whole->listedToEnd, std::optional<bool>(true));
    // A count given as text, as the site's API gives its totals.
    QJsonObject model = albumModel(u"//h"_s, {photo}, 1);
    QByteArray line = modelLine(model).replace("\"totalItems\":1", "\"totalItems\":\"54\"");
    const std::optional<PageModel> text = scanModelLine(QString::fromUtf8(line), page);
    QVERIFY(text);
    QCOMPARE(text->galleryPhotoCount, qint64(54));
}

QTEST_APPLESS_MAIN(TestListingRules)
#include "tst_ListingRules.moc"
