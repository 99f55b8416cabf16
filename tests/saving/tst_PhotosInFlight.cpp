#include "DownloadService.h"
#include "FakeWindow.h"
#include "JobTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "PhotoSaver.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <deque>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Shutterhoard::MessageAnswer)

namespace {

const QString Done = u"Done"_s;
constexpr int Transfers = 4;
// Short for a test, yet far beyond the moments a starved machine keeps the program from
// reading what has come: only a truly silent transfer is cut.
constexpr std::chrono::milliseconds StallLimit(3000);

const RecordedRequest *requestFor(const QList<RecordedRequest> &requests, QByteArrayView path)
{
    const auto found = std::find_if(requests.begin(), requests.end(),
                                    [&](const RecordedRequest &r) { return r.path == path; });
    return found == requests.end() ? nullptr : &*found;
}

qsizetype photosBegun(const FakeWindow &window)
{
    const QStringList &lines = window.linesAsLogged();
    return std::count_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.startsWith(u"Downloading photo (");
    });
}

} // namespace

// Several photos saved at once: the job as it looks from outside stays that of one photo at a
// time, only sooner.
class TestPhotosInFlight : public JobTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_watching.reset(); }

    void photosOverlapAtMostNAtOnce();
    void linesKeepTheListOrderWithASlowFirstPhoto();
    void existingPhotoAskedWhileOthersRun_data();
    void existingPhotoAskedWhileOthersRun();
    void stopCancelsEveryTransfer();
    void slowDownPausesTheHostOnce();
    void aLimitedHostsPaceIsLearnt();
    void twoPhotosOfOneName();
    void troubledHostEndsEveryPhotoOnce();
    void photosStartTogetherWithoutAConnection_data();
    void photosStartTogetherWithoutAConnection();

private:
    QString photo(int number) const { return site(u"live/%1_aa_m.jpg"_s.arg(number)); }
    static QByteArray original(int number)
    {
        return "/live/" + QByteArray::number(number) + "_aa_o.jpg";
    }
    // A gallery page of the photos 1 to count.
    void serveGallery(int count);
    // Runs the action on every request the site reads, once it is answered or held.
    void onRequest(const std::function<void(const QByteArray &path)> &action);
    FakeWindow &window();
    JobSummary press(std::chrono::milliseconds waitSecond = std::chrono::milliseconds(2));

    std::unique_ptr<FakeWindow> m_window;
    std::unique_ptr<QObject> m_watching; // the lifetime of onRequest's actions: one test
};

void TestPhotosInFlight::initTestCase()
{
    QVERIFY(startSite());
}

void TestPhotosInFlight::init()
{
    QVERIFY(startFresh());
    m_window = std::make_unique<FakeWindow>(site(u"photos/someone/"_s), folder());
    m_window->setOnlyCurrentPage(true);
    m_window->setTransfers(Transfers);
    m_watching = std::make_unique<QObject>();
}

void TestPhotosInFlight::serveGallery(int count)
{
    QByteArray page = "<html>\n";
    for (int number = 1; number <= count; ++number) {
        page += "<div data-photo-owner=\"someone\"><img src=\"" + photo(number).toUtf8() +
                "\"></div>\n";
        m_server.serve(original(number), jpeg("photo " + QByteArray::number(number)));
    }
    m_server.serve("/photos/someone/", page + "</html>\n");
}

void TestPhotosInFlight::onRequest(const std::function<void(const QByteArray &path)> &action)
{
    connect(&m_server, &TestHttpServer::requestArrived, m_watching.get(), action);
}

FakeWindow &TestPhotosInFlight::window()
{
    return *m_window;
}

JobSummary TestPhotosInFlight::press(std::chrono::milliseconds waitSecond)
{
    const PhotoFiles files;
    return m_window->press(m_service, files, m_settings, waitSecond);
}

void TestPhotosInFlight::photosOverlapAtMostNAtOnce()
{
    serveGallery(7);
    for (int number = 1; number <= 7; ++number)
        m_server.hold(original(number));
    // Every photo is held until as many as may run are asked for: none can end before, so
    // none more may have begun.
    qsizetype begunWhenFull = -1;
    onRequest([&](const QByteArray &) {
        if (begunWhenFull >= 0 || m_server.heldCount("/live/") < Transfers)
            return;
        begunWhenFull = photosBegun(window());
        for (int number = 1; number <= 7; ++number)
            m_server.release(original(number));
    });
    const JobSummary summary = press();
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 7);
    QCOMPARE(begunWhenFull, Transfers);
    QCOMPARE(m_server.mostOpenAtOnce("/live/"), Transfers);
    // The fourth began before the first was answered.
    QCOMPARE_LT(requestFor(m_server.requests(), original(4))->arrivedStep,
                requestFor(m_server.requests(), original(1))->answeredStep);
    for (int number = 1; number <= 7; ++number)
        QCOMPARE(fileBytes(m_folder->filePath(u"%1_aa.jpg"_s.arg(number))),
                 jpeg("photo " + QByteArray::number(number)));
    QCOMPARE(photoRequests(m_server).size(), 7); // one request a photo
}

void TestPhotosInFlight::linesKeepTheListOrderWithASlowFirstPhoto()
{
    serveGallery(6);
    m_server.hold(original(1)); // until the last photo is asked for
    onRequest([&](const QByteArray &path) {
        if (path == original(6))
            m_server.release(original(1));
    });
    press();
    QStringList expected{u"Reading Flickr URL"_s};
    for (int number = 1; number <= 6; ++number)
        expected.append(u"Downloading photo (%1_aa)"_s.arg(number));
    expected.append(Done);
    QCOMPARE(window().log(), expected);
    // The photos after the slow one did not wait for it.
    QCOMPARE_LT(requestFor(m_server.requests(), original(6))->arrivedStep,
                requestFor(m_server.requests(), original(1))->answeredStep);
}

void TestPhotosInFlight::existingPhotoAskedWhileOthersRun_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QByteArray>("secondAfter");
    QTest::addColumn<QStringList>("logEnd");
    QTest::addColumn<bool>("thirdSaved");
    QTest::newRow("Yes") << MessageAnswer::Yes << jpeg("photo 2")
                         << QStringList{u"Downloading photo (3_aa)"_s, Done} << true;
    QTest::newRow("No") << MessageAnswer::No << QByteArray("mine")
                        << QStringList{u"Downloading photo (3_aa)"_s,
                                       u"Saved 2 of 3 photos, kept 1 already in the folder."_s,
                                       Done}
                        << true;
    QTest::newRow("Cancel") << MessageAnswer::Cancel << QByteArray("mine") << QStringList{}
                            << false;
}

void TestPhotosInFlight::existingPhotoAskedWhileOthersRun()
{
    QFETCH(MessageAnswer, answer);
    QFETCH(QByteArray, secondAfter);
    QFETCH(QStringList, logEnd);
    QFETCH(bool, thirdSaved);
    serveGallery(3);
    writeFile(m_folder->filePath(u"2_aa.jpg"_s), "mine");
    window().setOverwrite(false);
    window().setAnswers({answer});
    // The question is answered once the first photo is on its way, which is held until the
    // third is asked for.
    bool firstAsked = false;
    const auto answerOnceFirstAsked = [&] {
        if (firstAsked)
            window().answerOpenQuestion();
    };
    window().keepQuestionsOpen(answerOnceFirstAsked);
    m_server.hold(original(1));
    onRequest([&](const QByteArray &path) {
        if (path == original(1)) {
            firstAsked = true;
            answerOnceFirstAsked();
        }
        if (path == original(3))
            m_server.release(original(1));
    });
    press();
    QCOMPARE(window().messages().size(), 1);
    // Asked while the first photo was on its way: its request came before the answer let the
    // third photo start, its own answer after.
    const QList<RecordedRequest> requests = m_server.requests();
    const RecordedRequest *first = requestFor(requests, original(1));
    QVERIFY(first);
    if (const RecordedRequest *third = requestFor(requests, original(3))) {
        QCOMPARE_LT(first->arrivedStep, third->arrivedStep);
        QCOMPARE_GT(first->answeredStep, third->arrivedStep);
    }
    QCOMPARE(fileBytes(m_folder->filePath(u"2_aa.jpg"_s)), secondAfter);
    QCOMPARE(QFileInfo::exists(m_folder->filePath(u"3_aa.jpg"_s)), thirdSaved);
    QCOMPARE(window().log().mid(3), logEnd);
    if (answer == MessageAnswer::Cancel) {
        // The first photo's transfer was cancelled: neither it nor a part file is left.
        QCOMPARE(folderEntries(folder()), QStringList{u"2_aa.jpg"_s});
        QVERIFY(!requestFor(m_server.requests(), original(3)));
    }
}

void TestPhotosInFlight::stopCancelsEveryTransfer()
{
    serveGallery(6);
    for (int number = 1; number <= 6; ++number)
        m_server.stall(original(number));
    // Stop comes once as many photos as may run are asked for, none of them answered.
    qsizetype begunAtStop = -1;
    onRequest([&](const QByteArray &) {
        if (begunAtStop >= 0 || photoRequests(m_server).size() < Transfers)
            return;
        begunAtStop = photosBegun(window());
        QMetaObject::invokeMethod(
            m_watching.get(), [this] { window().pressStop(); }, Qt::QueuedConnection);
    });
    const JobSummary summary = press();
    QCOMPARE(summary.end, JobSummary::End::Stopped);
    QCOMPARE(begunAtStop, Transfers);
    QCOMPARE(photoRequests(m_server).size(), Transfers);
    QVERIFY(!window().log().contains(Done));
    QVERIFY(window().messages().isEmpty());
    QVERIFY(folderEntries(folder()).isEmpty());
}

void TestPhotosInFlight::slowDownPausesTheHostOnce()
{
    serveGallery(6);
    const QByteArrayList refused{original(2), original(3)};
    for (const QByteArray &path : refused) {
        Route busy = m_server.route(path);
        busy.busyAnswers = 1;
        busy.retryAfter = "3";
        m_server.setRoute(path, busy);
        m_server.hold(path);
    }
    // The two refusals go out together once both are asked for; the photos under way beside
    // them end only once the pause has begun.
    onRequest([&](const QByteArray &) {
        if (m_server.heldCount(refused[0]) + m_server.heldCount(refused[1]) == 2) {
            for (const QByteArray &path : refused)
                m_server.release(path);
        }
    });
    const QString waiting = u"Waiting 3 seconds: the site asks to slow down."_s;
    for (int number : {1, 4})
        m_server.hold(original(number));
    window().runAtLog(waiting, [this] {
        for (int number : {1, 4})
            m_server.release(original(number));
    });
    // A second of the pause lasts one here: long beside the moment between reading the two
    // refusals, however loaded the machine.
    constexpr std::chrono::milliseconds second(1000);
    const JobSummary summary = press(second);
    QCOMPARE(summary.saved, 6);
    QCOMPARE(window().log().count(waiting), 1);
    const QList<RecordedRequest> &requests = m_server.requests();
    qint64 refusedMs = LLONG_MAX; // the pause began after the first refusal was written
    for (const RecordedRequest &request : requests) {
        if (refused.contains(request.path))
            refusedMs = qMin(refusedMs, request.answeredMs);
    }
    // Nothing new asked of the host until the pause is over: only the first requests of the
    // photos begun before it may come sooner.
    QSet<QByteArray> begunBefore{original(1), original(2), original(3), original(4)};
    for (const RecordedRequest &request : requests) {
        if (request.path.startsWith("/live/") && !begunBefore.remove(request.path))
            QCOMPARE_GE(request.atMs, refusedMs + 3 * second.count() - 20);
    }
    QCOMPARE(photoRequests(m_server).size(), 8); // the two refused ones asked again
}

// A host that takes three photos in any 400 ms, and refuses the rest: once it refused, photos go
// no faster than it allows, so every photo is saved after few refusals, each pause told once.
// Four at once after every pause would meet the limit each time, and give photos up.
void TestPhotosInFlight::aLimitedHostsPaceIsLearnt()
{
    constexpr int Photos = 16;
    constexpr qint64 SpanMs = 400;
    serveGallery(Photos);
    std::deque<qint64> taken;
    int refusals = 0;
    for (int number = 1; number <= Photos; ++number) {
        const Route photo = m_server.route(original(number));
        m_server.setHandler(original(number), [&, photo](const RecordedRequest &) {
            const qint64 now = m_server.elapsedMs();
            while (!taken.empty() && taken.front() <= now - SpanMs)
                taken.pop_front();
            if (taken.size() >= 3) {
                ++refusals;
                return Route{429, "slow down", {}, ReplyMode::Normal, 0, 429, {}};
            }
            taken.push_back(now);
            return photo;
        });
    }
    const JobSummary summary = press(std::chrono::milliseconds(20));
    QCOMPARE(summary.saved, Photos);
    QCOMPARE(summary.failed, 0);
    QCOMPARE_GE(refusals, 1);
    QCOMPARE_LE(refusals, 10);
    QCOMPARE_LE(window().log().filter(u"Waiting "_s).size(), refusals);
    for (int number = 1; number <= Photos; ++number)
        QCOMPARE(fileBytes(m_folder->filePath(u"%1_aa.jpg"_s.arg(number))),
                 jpeg("photo " + QByteArray::number(number)));
}

void TestPhotosInFlight::twoPhotosOfOneName()
{
    // Two addresses that name no photo file of the host's form are two photos, of one name.
    m_server.serve("/photos/someone/", "<div data-photo-owner=\"x\"><img src=\"" +
                                           site(u"live/a/sunset_m.jpg"_s).toUtf8() +
                                           "\"></div>\n<div data-photo-owner=\"x\"><img src=\"" +
                                           site(u"live/b/sunset_m.jpg"_s).toUtf8() + "\"></div>\n");
    m_server.serve("/live/a/sunset_o.jpg", jpeg("first"));
    m_server.serve("/live/b/sunset_o.jpg", jpeg("second"));
    // The first is held until the second has begun, and waits for it.
    m_server.hold("/live/a/sunset_o.jpg");
    window().runAtLog(u"Downloading photo (sunset)"_s, [this] {
        if (photosBegun(window()) == 2)
            m_server.release("/live/a/sunset_o.jpg");
    });
    press();
    QCOMPARE(fileBytes(m_folder->filePath(u"sunset.jpg"_s)), jpeg("first"));
    QCOMPARE(m_server.requestedPaths().mid(1), QByteArrayList{"/live/a/sunset_o.jpg"});
    QCOMPARE(
        window().log().mid(1),
        (QStringList{u"Downloading photo (sunset)"_s, u"Downloading photo (sunset)"_s,
                     u"Cannot download photo \"sunset\"."_s, u"Saved 1 of 2 photos."_s, Done}));
}

// One answer resets its connection, one stalls, one is refused for a while, one is slow; every
// photo still ends once, and nothing is fetched again once saved.
void TestPhotosInFlight::troubledHostEndsEveryPhotoOnce()
{
    serveGallery(5);
    Route reset = m_server.route(original(1));
    reset.body = jpeg(QByteArray(200000, 'r'));
    reset.mode = ReplyMode::ResetMidBody;
    m_server.setRoute(original(1), reset);
    m_server.serve("/live/1_aa_b.jpg", jpeg("large of 1"));
    m_server.stall(original(2));
    m_server.stall("/live/2_aa_b.jpg");
    Route busy = m_server.route(original(3));
    busy.busyAnswers = 2;
    m_server.setRoute(original(3), busy);
    // Slow, yet well inside the stall time: mostly answered after photo 5.
    Route slow = m_server.route(original(4));
    slow.delayMs = 100;
    m_server.setRoute(original(4), slow);
    DownloadService quickToGiveUp(StallLimit);
    const PhotoFiles files;
    const JobSummary summary =
        window().press(quickToGiveUp, files, m_settings, std::chrono::milliseconds(2));
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 4);
    QCOMPARE(summary.failed, 1);
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), jpeg("large of 1"));
    QCOMPARE(window().log().count(u"Cannot download photo \"2_aa\"."_s), 1);
    QCOMPARE(folderEntries(folder()),
             (QStringList{u"1_aa.jpg"_s, u"3_aa.jpg"_s, u"4_aa.jpg"_s, u"5_aa.jpg"_s}));
    const QStringList asked = photoRequests(m_server);
    for (const QString &name : {u"3_aa_o.jpg"_s, u"4_aa_o.jpg"_s, u"5_aa_o.jpg"_s})
        QCOMPARE(asked.count(name), name.startsWith(u'3') ? 3 : 1);
    QCOMPARE(asked.count(u"2_aa_o.jpg"_s) + asked.count(u"2_aa_b.jpg"_s), 2);
}

void TestPhotosInFlight::photosStartTogetherWithoutAConnection_data()
{
    QTest::addColumn<bool>("stalls"); // the first answers stall; else 429 and a closed connection
    QTest::newRow("after four answers of 429 that close their connections") << false;
    QTest::newRow("after four stalled transfers were cut") << true;
}

// When no connection to the host is left, photos that start together each open one: none
// waits behind another's, while its stall clock runs, on a host that shares none.
void TestPhotosInFlight::photosStartTogetherWithoutAConnection()
{
    QFETCH(bool, stalls);
    serveGallery(4);
    for (int number = 1; number <= 4; ++number) {
        Route route = m_server.route(original(number));
        if (stalls) {
            m_server.stall(original(number));
            route.body = jpeg("large " + QByteArray::number(number));
        } else {
            route.busyAnswers = 1;
            route.busyCloses = true;
        }
        // The first photo keeps sending for longer than the stall time, never stalling.
        if (number == 1) {
            route.body = jpeg(QByteArray(64 * 400, 'd'));
            route.mode = ReplyMode::Drip;
        }
        const QByteArray large = "/live/" + QByteArray::number(number) + "_aa_b.jpg";
        m_server.setRoute(stalls ? large : original(number), route);
    }
    DownloadService quickToGiveUp(StallLimit);
    const PhotoFiles files;
    const JobSummary summary =
        window().press(quickToGiveUp, files, m_settings, std::chrono::milliseconds(2));
    QCOMPARE(summary.failed, 0);
    QCOMPARE(summary.saved, 4);
    const QStringList asked = photoRequests(m_server);
    for (int number = 2; number <= 4; ++number) {
        const QString size = stalls ? u"%1_aa_b.jpg"_s.arg(number) : u"%1_aa_o.jpg"_s.arg(number);
        QCOMPARE(asked.count(size), stalls ? 1 : 2);
        QCOMPARE(fileBytes(m_folder->filePath(u"%1_aa.jpg"_s.arg(number))),
                 stalls ? jpeg("large " + QByteArray::number(number))
                        : jpeg("photo " + QByteArray::number(number)));
    }
}

QTEST_GUILESS_MAIN(TestPhotosInFlight)
#include "tst_PhotosInFlight.moc"
