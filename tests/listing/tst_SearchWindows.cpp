// A search counted above the 4,000 photos the site lists of it, listed in spans of upload times:
// every photo saved once, and the shortfall told only for what no span could list.
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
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

const QString Done = u"Done"_s;
const QString Search = u"flickr.photos.search"_s;
const QString Tag = u"photos/tags/sunset/"_s;
constexpr qint64 SiteStart = 1072915200; // 2004-01-01
constexpr std::chrono::milliseconds WaitSecond{2};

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
    void initTestCase() { QVERIFY(startSite()); }
    void init() { QVERIFY(startListing()); }

    void tagPastTheLimit_data();
    void tagPastTheLimit();
    void countThatNeverShrinks();

private:
    FakeWindow &run(const QList<SitePhoto> &photos);

    std::unique_ptr<FakeWindow> m_window;
};

FakeWindow &TestSearchWindows::run(const QList<SitePhoto> &photos)
{
    static const PhotoFiles files; // the job keeps a reference: it outlives the job
    servePhotos(photos);
    const QList<SitePhoto> shown = photos.mid(0, 2);
    servePage(Tag, Tag.chopped(1),
              galleryPage(host(), site(Tag), shown, photosModel(host(), shown), siteKey()));
    m_api->setListing(Search, u" sunset"_s, photos);
    m_window = std::make_unique<FakeWindow>(site(Tag), folder());
    m_window->press(m_service, files, m_settings, WaitSecond);
    return *m_window;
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

QTEST_GUILESS_MAIN(TestSearchWindows)
#include "tst_SearchWindows.moc"
