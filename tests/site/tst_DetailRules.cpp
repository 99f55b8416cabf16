#include "ApiAnswer.h"
#include "PageModel.h"
#include "PhotoDetails.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

namespace {

// One photo entry of a listing's answer, with the members given.
PhotoDetails listedDetails(const QByteArray &members)
{
    const QByteArray answer =
        R"({"photos":{"page":1,"pages":1,"perpage":500,"total":1,"photo":[)"
        R"({"id":"51","secret":"ab","url_l":"https://live.example/51_ab_b.jpg",)" +
        members + "}]},\"stat\":\"ok\"}";
    const ApiAnswer read = readListingAnswer(answer, "photos", {}, true);
    if (read.stat != ApiAnswer::Stat::Ok || read.details.size() != 1 || read.photos.size() != 1)
        qFatal("unreadable: %s", qPrintable(read.reason));
    return read.details.first();
}

PhotoDetails taken(const QString &date, int granularity, bool unknown = false)
{
    PhotoDetails details;
    details.taken = date;
    details.takenGranularity = granularity;
    details.takenUnknown = unknown;
    return details;
}

} // namespace

Q_DECLARE_METATYPE(PhotoDetails)

// What the site tells of a photo beside its sizes: read as outside input, written as XMP and
// file times expect it.
class TestDetailRules : public QObject
{
    Q_OBJECT

private slots:
    void extras_data();
    void extras();
    void notAskedForNotRead();
    void licences();
    void takenDates_data();
    void takenDates();
    void fileTimes_data();
    void fileTimes();
    void places_data();
    void places();
    void xmlCharacters_data();
    void xmlCharacters();
    void info();
    void modelTexts();
    void pageAddresses();
};

void TestDetailRules::extras_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<PhotoDetails>("expected");

    PhotoDetails full;
    full.title = u"The Catch"_s;
    full.description = u"Line one\nline <b>two</b>"_s;
    full.tags = {u"sea"_s, u"\u00E9t\u00E9"_s, u"<tag/>"_s};
    full.owner = u"Some One"_s;
    full.ownerId = u"12345678@N00"_s;
    full.pathAlias = u"someone"_s;
    full.licence = 4;
    full.taken = u"2025-04-25 15:53:38"_s;
    full.uploaded = 1745600000;
    full.latitude = 48.5;
    full.longitude = -2.25;
    QTest::newRow("every extra, in mixed types")
        << QByteArray(
               R"("title":"The Catch","description":{"_content":"Line one\nline <b>two</b>"},)"
               R"("tags":"sea \u00e9t\u00e9  <tag/>","ownername":"Some One","owner":"12345678@N00",)"
               R"("pathalias":"someone","license":"4","datetaken":"2025-04-25 15:53:38",)"
               R"("datetakengranularity":0,"datetakenunknown":"0","dateupload":"1745600000",)"
               R"("latitude":48.5,"longitude":"-2.25","accuracy":"16")")
        << full;

    PhotoDetails odd;
    odd.title = u"\uFFFD lone"_s; // the escape of a lone surrogate is no character
    odd.takenGranularity = 8;
    odd.takenUnknown = true;
    QTest::newRow("odd values: none taken")
        << QByteArray(R"("title":"\ud800 lone","description":12,"license":"CC-BY","tags":["x"],)"
                      R"("datetakengranularity":"8","datetakenunknown":1,"dateupload":"soon",)"
                      R"("latitude":1e300,"longitude":"NaN")")
        << odd;
    PhotoDetails negative;
    QTest::newRow("a licence below zero, a fractional one, beyond any")
        << QByteArray(R"("license":-1,"latitude":"91","longitude":-181)") << negative;
    // An unreadable number is no 0: beside a readable one it would make a place on the equator.
    PhotoDetails halfPlace;
    halfPlace.longitude = 2.35;
    QTest::newRow("a latitude out of range beside a longitude: no place")
        << QByteArray(R"("latitude":1e308,"longitude":2.35)") << halfPlace;
    PhotoDetails latitudeAlone;
    latitudeAlone.latitude = 48.5;
    QTest::newRow("a latitude alone: no place")
        << QByteArray(R"("latitude":"48.5")") << latitudeAlone;
}

void TestDetailRules::extras()
{
    QFETCH(QByteArray, members);
    QFETCH(PhotoDetails, expected);
    const PhotoDetails read = listedDetails(members);
    QCOMPARE(read.title, expected.title);
    QCOMPARE(read.description, expected.description);
    QCOMPARE(read.tags, expected.tags);
    QCOMPARE(read.owner, expected.owner);
    QCOMPARE(read.ownerId, expected.ownerId);
    QCOMPARE(read.pathAlias, expected.pathAlias);
    QCOMPARE(read.licence, expected.licence);
    QCOMPARE(read.taken, expected.taken);
    QCOMPARE(read.takenGranularity, expected.takenGranularity);
    QCOMPARE(read.takenUnknown, expected.takenUnknown);
    QCOMPARE(read.uploaded, expected.uploaded);
    QCOMPARE(read.latitude, expected.latitude);
    QCOMPARE(read.longitude, expected.longitude);
    QCOMPARE(read.hasPlace(), expected.hasPlace());
}

void TestDetailRules::notAskedForNotRead()
{
    const QByteArray answer =
        R"({"photos":{"page":1,"pages":1,"perpage":500,"total":1,"photo":[)"
        R"({"id":"51","title":"t","url_l":"https://live.example/51_ab_b.jpg"}]},)"
        R"("stat":"ok"})";
    const ApiAnswer read = readListingAnswer(answer, "photos");
    QCOMPARE(read.photos.size(), 1);
    QVERIFY(read.details.isEmpty());
}

void TestDetailRules::licences()
{
    const QStringList names = {u"All Rights Reserved"_s,
                               u"CC BY-NC-SA 2.0"_s,
                               u"CC BY-NC 2.0"_s,
                               u"CC BY-NC-ND 2.0"_s,
                               u"CC BY 2.0"_s,
                               u"CC BY-SA 2.0"_s,
                               u"CC BY-ND 2.0"_s,
                               u"No known copyright restrictions"_s,
                               u"United States Government Work"_s,
                               u"CC0 1.0 Universal Public Domain Dedication"_s,
                               u"Public Domain Mark 1.0"_s};
    for (int id = 0; id < names.size(); ++id) {
        const std::optional<Licence> licence = licenceOf(id);
        QVERIFY(licence);
        QCOMPARE(licence->name, names[id]);
        QCOMPARE(licence->address.isEmpty(), id == 0);
    }
    QCOMPARE(licenceOf(4)->address, u"https://creativecommons.org/licenses/by/2.0/"_s);
    QCOMPARE(licenceOf(9)->address, u"https://creativecommons.org/publicdomain/zero/1.0/"_s);
    for (const int unknown : {-1, 11, 99})
        QVERIFY(!licenceOf(unknown));
}

void TestDetailRules::takenDates_data()
{
    QTest::addColumn<PhotoDetails>("details");
    QTest::addColumn<QString>("xmp");
    QTest::newRow("exact") << taken(u"2025-04-25 15:53:38"_s, 0) << u"2025-04-25T15:53:38"_s;
    QTest::newRow("a month") << taken(u"2025-04-01 00:00:00"_s, 4) << u"2025-04"_s;
    QTest::newRow("a year") << taken(u"2025-01-01 00:00:00"_s, 6) << u"2025"_s;
    QTest::newRow("about a year") << taken(u"1950-01-01 00:00:00"_s, 8) << u"1950"_s;
    QTest::newRow("another granularity") << taken(u"2025-04-25 15:53:38"_s, 2) << QString();
    QTest::newRow("unknown") << taken(u"2025-04-25 15:53:38"_s, 0, true) << QString();
    QTest::newRow("zeros") << taken(u"0000-00-00 00:00:00"_s, 0) << QString();
    QTest::newRow("no such day") << taken(u"2025-13-45 99:99:99"_s, 0) << QString();
    QTest::newRow("another form") << taken(u"25.04.2025 15:53"_s, 0) << QString();
    QTest::newRow("none") << taken(QString(), 0) << QString();
}

void TestDetailRules::takenDates()
{
    QFETCH(PhotoDetails, details);
    QFETCH(QString, xmp);
    QCOMPARE(xmpTakenDate(details), xmp);
}

void TestDetailRules::fileTimes_data()
{
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());
    QTest::addColumn<PhotoDetails>("details");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("time"); // invalid: none

    PhotoDetails exact = taken(u"2024-07-14 10:20:30"_s, 0);
    exact.uploaded = 1720952430;
    QTest::newRow("exact: the camera's time, read locally")
        << exact << now
        << QDateTime(QDate(2024, 7, 14), QTime(10, 20, 30), QTimeZone::systemTimeZone());
    PhotoDetails month = taken(u"2024-07-01 00:00:00"_s, 4);
    month.uploaded = 1720952430;
    QTest::newRow("a month: the upload")
        << month << now << QDateTime::fromSecsSinceEpoch(1720952430, QTimeZone::utc());
    PhotoDetails future = taken(u"2031-01-01 00:00:00"_s, 0);
    future.uploaded = 1720952430;
    QTest::newRow("taken in the future: the upload")
        << future << now << QDateTime::fromSecsSinceEpoch(1720952430, QTimeZone::utc());
    PhotoDetails old = taken(u"1901-01-01 00:00:00"_s, 0);
    QTest::newRow("before 1970, no upload: none") << old << now << QDateTime();
    PhotoDetails uploadLater;
    uploadLater.uploaded = 4102444800; // 2100
    QTest::newRow("an upload in the future: none") << uploadLater << now << QDateTime();
    QTest::newRow("nothing: none") << PhotoDetails() << now << QDateTime();
}

void TestDetailRules::fileTimes()
{
    QFETCH(PhotoDetails, details);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, time);
    const std::optional<QDateTime> given = photoFileTime(details, now);
    QCOMPARE(given.has_value(), time.isValid());
    if (given)
        QCOMPARE(given->toSecsSinceEpoch(), time.toSecsSinceEpoch());
}

void TestDetailRules::places_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("place");
    QTest::newRow("a place") << 48.85 << 2.35 << true;
    QTest::newRow("on the equator") << 0.0 << 2.35 << true;
    QTest::newRow("0, 0 is none") << 0.0 << 0.0 << false;
    QTest::newRow("beyond the poles") << 90.5 << 2.35 << false;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2.0 << false;
    QTest::newRow("infinite") << 1.0 << std::numeric_limits<double>::infinity() << false;
}

void TestDetailRules::places()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, place);
    PhotoDetails details;
    details.latitude = latitude;
    details.longitude = longitude;
    QCOMPARE(details.hasPlace(), place);
}

void TestDetailRules::xmlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain, markup and breaks stay")
        << u"a <b>&</b>\tb\nc\r"_s << u"a <b>&</b>\tb\nc\r"_s;
    QTest::newRow("control characters") << u"a\u0001b\u001Fc"_s << u"a\uFFFDb\uFFFDc"_s;
    QTest::newRow("NUL") << QStringView(u"a\0b", 3).toString() << u"a\uFFFDb"_s;
    QTest::newRow("lone surrogates")
        << QChar(0xD800) + u"x"_s + QChar(0xDC00) << u"\uFFFDx\uFFFD"_s;
    QTest::newRow("a pair stays") << u"\U0001F30A"_s << u"\U0001F30A"_s;
    QTest::newRow("noncharacters") << u"\uFFFE\uFFFF"_s << u"\uFFFD\uFFFD"_s;
    QTest::newRow("a right-to-left override stays") << u"a\u202Eb"_s << u"a\u202Eb"_s;
}

void TestDetailRules::xmlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(toXmlCharacters(text), safe);
}

void TestDetailRules::info()
{
    const QByteArray answer =
        R"({"photo":{"id":"51","license":"9","title":{"_content":"Info title"},)"
        R"("description":{"_content":"Info text"},"owner":{"nsid":"1@N00","username":"Some One",)"
        R"("realname":"Real","path_alias":"someone"},"dates":{"posted":"1745600000",)"
        R"("taken":"2025-04-25 15:53:38","takengranularity":"4","takenunknown":"0"},)"
        R"("tags":{"tag":[{"raw":"Sea Side","_content":"seaside"},{"raw":""}]},)"
        R"("location":{"latitude":"-33.5","longitude":151.25}},"stat":"ok"})";
    const ApiAnswer read = readInfoAnswer(answer);
    QCOMPARE(read.stat, ApiAnswer::Stat::Ok);
    QCOMPARE(read.details.size(), 1);
    const PhotoDetails &details = read.details.first();
    QCOMPARE(details.title, u"Info title"_s);
    QCOMPARE(details.description, u"Info text"_s);
    QCOMPARE(details.owner, u"Some One"_s);
    QCOMPARE(details.pathAlias, u"someone"_s);
    QCOMPARE(details.licence, 9);
    QCOMPARE(details.taken, u"2025-04-25 15:53:38"_s);
    QCOMPARE(details.takenGranularity, 4);
    QCOMPARE(details.uploaded, 1745600000);
    QCOMPARE(details.tags, QStringList{u"Sea Side"_s});
    QCOMPARE(details.latitude, -33.5);
    QCOMPARE(details.longitude, 151.25);
    QCOMPARE(readInfoAnswer(R"({"photo":[],"stat":"ok"})").stat, ApiAnswer::Stat::Unreadable);
    QCOMPARE(readInfoAnswer(R"({"stat":"fail","code":1,"message":"Photo not found"})").code, 1);
}

void TestDetailRules::modelTexts()
{
    const QString line =
        uR"(modelExport: {"legend":[],"main":{"photo-models":[{"data":{"id":"51","secret":"ab",)"
        uR"("title":"The%20Catch%21%20%C3%A9t%C3%A9","description":"one%0Atwo","license":7,)"
        uR"("sizes":{"data":{"l":{"data":{"url":"\/\/live.example\/51_ab_b.jpg","width":1024,)"
        uR"("height":683}}}}}}]},"version":1},)"_s;
    const std::optional<PageModel> model =
        scanModelLine(line, QUrl(u"https://site.example/"_s), {}, true);
    QVERIFY(model);
    QCOMPARE(model->photos.size(), 1);
    QCOMPARE(model->details.size(), 1);
    QCOMPARE(model->details[0].title, u"The Catch! \u00E9t\u00E9"_s);
    QCOMPARE(model->details[0].description, u"one\ntwo"_s);
    QCOMPARE(model->details[0].licence, 7);
    QVERIFY(scanModelLine(line, QUrl(u"https://site.example/"_s))->details.isEmpty());
}

void TestDetailRules::pageAddresses()
{
    const QString site = u"https://www.site.example/"_s;
    PhotoDetails details;
    QCOMPARE(photoPageAddress(site, 51, details, u"member"_s),
             u"https://www.site.example/photos/member/51/"_s);
    details.ownerId = u"12345678@N00"_s;
    QCOMPARE(photoPageAddress(site, 51, details, u"member"_s),
             u"https://www.site.example/photos/12345678@N00/51/"_s);
    details.pathAlias = u"someone"_s;
    QCOMPARE(photoPageAddress(site, 51, details, u"member"_s),
             u"https://www.site.example/photos/someone/51/"_s);
    details.pathAlias = u"../../x"_s; // no part of an address but its own
    QCOMPARE(photoPageAddress(site, 51, details, QString()),
             u"https://www.site.example/photos/12345678@N00/51/"_s);
    QCOMPARE(photoPageAddress(site, 51, PhotoDetails(), u"a/b"_s), QString());
}

QTEST_GUILESS_MAIN(TestDetailRules)
#include "tst_DetailRules.moc"
