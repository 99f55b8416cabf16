// A search as the user made it, and one counted above the 4,000 photos the site lists of it,
// listed in spans of upload times within the search's own: every photo saved once, and the
// shortfall told only for what no span could list.
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QSet>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Search = u"flickr.photos.search"_s;
const QString Tag = u"photos/tags/sunset/"_s;
constexpr qint64 SiteStart = 1072915200; // 2004-01-01

// Photos uploaded step seconds apart from a month after the site's start.
QList<SitePhoto> uploadedPhotos(int count, qint64 step)
{
    QList<SitePhoto> photos = makePhotos(count, u"sq"_s);
    for (int i = 0; i < count; ++i)
        photos[i].uploaded = SiteStart + 30 * 86400 + i * step;
    return photos;
}

qint64 uploadTime(const QUrlQuery &call, const QString &name)
{
    return call.queryItemValue(name).toLongLong();
}

} // namespace

class TestSearchWindows : public ListingTestCase
{
    Q_OBJECT

private slots:
    void tagPastTheLimit_data();
    void tagPastTheLimit();
    void countThatNeverShrinks();
    void countsThatLie_data();
    void countsThatLie();
    void searchAsMade_data();
    void searchAsMade();
    void spansWithinTheSearchsUploadDates();

private:
    // The photos listed by the API for the subject, the first shown of them on the page at path.
    FakeWindow &run(const QList<SitePhoto> &photos, const QString &path = Tag, int shown = 2,
                    const QString &subject = u" sunset"_s);
};

FakeWindow &TestSearchWindows::run(const QList<SitePhoto> &photos, const QString &path, int shown,
                                   const QString &subject)
{
    servePhotos(photos);
    const QList<SitePhoto> onPage = photos.mid(0, shown);
    const QString gallery = path.section(u'?', 0, 0).chopped(1);
    servePage(path, gallery,
              galleryPage(host(), site(gallery), onPage, photosModel(host(), onPage), siteKey()));
    m_api->setListing(Search, subject, photos);
    return runAt(site(path));
}

void TestSearchWindows::tagPastTheLimit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("step"); // seconds between uploads
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("found"); // the shortfall line; empty: none

    QTest::newRow("9,000 over twenty years, saved whole")
        << 9000 << qint64(70000) << 9000 << QString();
    QTest::newRow("4,100 in one second: the search's 4,000 of it")
        << 4100 << qint64(0) << 4000 << u"Found 4000 of 4100 photos."_s;
}

void TestSearchWindows::tagPastTheLimit()
{
    QFETCH(int, count);
    QFETCH(qint64, step);
    QFETCH(int, saved);
    QFETCH(QString, found);
    const QList<SitePhoto> photos = uploadedPhotos(count, step);

    const FakeWindow &window = run(photos);
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(folderEntries(folder()).size(), saved);
    const QStringList requested = photoRequests(m_server);
    QCOMPARE(QSet<QString>(requested.begin(), requested.end()).size(), requested.size()); // once
    // The count is the search's whole one, the photos counted across the spans.
    QVERIFY(window.log()
                .filter(u"Listing photos"_s)
                .last()
                .endsWith(u" to %1 of %2"_s.arg(saved).arg(count)));
    QCOMPARE(window.log().filter(u"Found"_s), found.isEmpty() ? QStringList() : QStringList{found});

    // The spans listed are those the log counts; none overlaps another, none holds more than
    // the search lists, and together they take in every photo.
    QList<std::pair<qint64, qint64>> spans;
    for (const QUrlQuery &call : m_api->calls()) {
        if (call.queryItemValue(u"per_page"_s) == u"500" &&
            call.queryItemValue(u"page"_s) == u"1" && call.hasQueryItem(u"min_upload_date"_s))
            spans.append(
                {uploadTime(call, u"min_upload_date"_s), uploadTime(call, u"max_upload_date"_s)});
    }
    QVERIFY(window.log().contains(u"Listing in %1 window%2 of upload dates."_s.arg(spans.size())
                                      .arg(spans.size() == 1 ? u""_s : u"s"_s)));
    qsizetype within = 0;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        QVERIFY(i == 0 || spans[i - 1].second < spans[i].first);
        const qsizetype held = std::count_if(photos.begin(), photos.end(), [&](const SitePhoto &p) {
            return p.uploaded >= spans[i].first && p.uploaded <= spans[i].second;
        });
        QVERIFY(held <= 4000 || spans[i].first == spans[i].second);
        within += held;
    }
    QCOMPARE(within, count);
}

void TestSearchWindows::countThatNeverShrinks()
{
    // Every span counted at a billion: the division stops at its bound, and what was listed
    // is saved with the shortfall told.
    const QList<SitePhoto> photos = uploadedPhotos(30, 86400 * 200);
    m_api->setSearchTotal(1'000'000'000);

    const FakeWindow &window = run(photos);
    QCOMPARE(window.log().last(), Done);
    QVERIFY(window.log().contains(u"Listing in 64 windows of upload dates."_s));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QVERIFY(window.log().contains(u"Found 30 of 1000000000 photos."_s));
    QVERIFY2(m_api->calls().size() < 64 * 4, qPrintable(QString::number(m_api->calls().size())));
}

void TestSearchWindows::countsThatLie_data()
{
    QTest::addColumn<qint64>("step"); // seconds between uploads; 0: none in any span

    QTest::newRow("spans counting below nothing, listing nothing") << qint64(0);
    QTest::newRow("spans counting below nothing, listing their photos") << qint64(86400);
}

void TestSearchWindows::countsThatLie()
{
    // A first answer counting 10,000 and listing 3, then every span counted at -5: what the
    // answers listed is saved, and the shortfall told.
    QFETCH(qint64, step);
    QList<SitePhoto> photos = uploadedPhotos(3, step);
    if (step == 0) {
        for (SitePhoto &photo : photos)
            photo.uploaded = 0;
    }
    m_api->setSearchTotal(10000);
    m_api->setSpanTotal(-5);

    const FakeWindow &window = run(photos, u"search/?text=aurora"_s, 0, u"  text=aurora"_s);
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log().mid(0, 2),
             (QStringList{u"Reading Flickr URL"_s, u"Listing photos 1 to 3 of 10000"_s}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().mid(window.log().size() - 2),
             (QStringList{u"Found 3 of 10000 photos."_s, Done}));
}

void TestSearchWindows::searchAsMade_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("subject");   // as the fake API lists it
    QTest::addColumn<QStringList>("asked"); // name, value, each: in every listing call
    QTest::addColumn<QString>("leftOut");   // the line; empty: none

    QTest::newRow("narrowed by colour, style, orientation and upload date")
        << u"text=aurora&color_codes=2%2C3&styles=minimalism&orientation=landscape%2Cpanorama"
           u"&view_all=1&safe_search=1&media=photos&has_geo=1&min_upload_date=1075000000"_s
        << u"  text=aurora"_s << QStringList{u"text"_s,
                                             u"aurora"_s,
                                             u"color_codes"_s,
                                             u"2,3"_s,
                                             u"styles"_s,
                                             u"minimalism"_s,
                                             u"orientation"_s,
                                             u"landscape,panorama"_s,
                                             u"safe_search"_s,
                                             u"1"_s,
                                             u"media"_s,
                                             u"photos"_s,
                                             u"has_geo"_s,
                                             u"1"_s,
                                             u"min_upload_date"_s,
                                             u"1075000000"_s}
        << u"Left out of the search: view_all."_s;
    QTest::newRow("the call's own parameters smuggled in")
        << u"text=aurora&api_key=ffffffffffffffffffffffffffffffff&per_page=1&page=2"
           u"&method=flickr.people.getPhotos&format=xml&nojsoncallback=0&extras=url_sq&csrf=x"_s
        << u"  text=aurora"_s << QStringList{u"text"_s, u"aurora"_s}
        << u"Left out of the search: api_key, per_page, page, method, format, nojsoncallback, "
           u"extras, csrf."_s;
    QTest::newRow("a parameter smuggled inside a value")
        << u"text=aurora%26per_page%3D1%26api_key%3Dx"_s << u"  text=aurora&per_page=1&api_key=x"_s
        << QStringList{u"text"_s, u"aurora&per_page=1&api_key=x"_s} << QString();
    QTest::newRow("every item passed on: nothing said")
        << u"tags=aurora&sort=interestingness-desc"_s << u" aurora"_s
        << QStringList{u"tags"_s, u"aurora"_s, u"sort"_s, u"interestingness-desc"_s} << QString();
}

void TestSearchWindows::searchAsMade()
{
    QFETCH(QString, query);
    QFETCH(QString, subject);
    QFETCH(QStringList, asked);
    QFETCH(QString, leftOut);
    const QList<SitePhoto> photos = uploadedPhotos(3, 86400);

    const FakeWindow &window = run(photos, u"search/?"_s + query, 1, subject);
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().filter(u"Left out"_s),
             leftOut.isEmpty() ? QStringList() : QStringList{leftOut});
    QVERIFY(!m_api->calls().isEmpty());
    for (const QUrlQuery &call : m_api->calls()) {
        for (qsizetype i = 0; i + 1 < asked.size(); i += 2)
            QCOMPARE(call.allQueryItemValues(asked[i], QUrl::FullyDecoded),
                     QStringList{asked[i + 1]});
        // The call's own parameters are the program's, once each.
        const QStringList own{u"method"_s, Search,    u"api_key"_s,        siteKey(),
                              u"format"_s, u"json"_s, u"nojsoncallback"_s, u"1"_s,
                              u"page"_s,   u"1"_s,    u"per_page"_s,       u"500"_s};
        for (qsizetype i = 0; i + 1 < own.size(); i += 2)
            QCOMPARE(call.allQueryItemValues(own[i]), QStringList{own[i + 1]});
        QCOMPARE(call.allQueryItemValues(u"extras"_s).size(), 1);
        QVERIFY(!call.hasQueryItem(u"view_all"_s) && !call.hasQueryItem(u"csrf"_s));
    }
}

void TestSearchWindows::spansWithinTheSearchsUploadDates()
{
    // 9,000 photos over twenty years, 5,000 of them within the search's own upload dates.
    const QList<SitePhoto> photos = uploadedPhotos(9000, 70000);
    const qint64 first = photos[2000].uploaded;
    const qint64 last = photos[6999].uploaded;
    const QString query =
        u"text=aurora&min_upload_date=%1&max_upload_date=%2"_s.arg(first).arg(last);

    const FakeWindow &window = run(photos, u"search/?"_s + query, 0, u"  text=aurora"_s);
    QCOMPARE(window.log().last(), Done);
    QVERIFY(window.log().filter(u"Found"_s).isEmpty());
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(2000, 5000)));
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = 0;
    for (const QUrlQuery &call : m_api->calls()) {
        const QStringList from = call.allQueryItemValues(u"min_upload_date"_s);
        const QStringList to = call.allQueryItemValues(u"max_upload_date"_s);
        QCOMPARE(from.size(), 1);
        QCOMPARE(to.size(), 1);
        lowest = qMin(lowest, from.first().toLongLong());
        highest = qMax(highest, to.first().toLongLong());
    }
    // The spans' outer bounds are the search's own.
    QCOMPARE(lowest, first);
    QCOMPARE(highest, last);
    QVERIFY(window.log().filter(u"Listing in"_s).size() == 1);
}

QTEST_GUILESS_MAIN(TestSearchWindows)
#include "tst_SearchWindows.moc"
