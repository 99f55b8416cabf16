#include "PhotoHostPace.h"

#include <QTest>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <queue>

using namespace Shutterhoard;

namespace {

constexpr std::chrono::milliseconds Second(1000);

// A photo host's limit, asked at a time in milliseconds: whether it takes the request.
using Limit = std::function<bool(qint64 at)>;

// earlier: when the host took requests before the job began, as of a run just before it.
Limit slidingWindow(int count, qint64 spanMs, QList<qint64> earlier = {})
{
    auto taken = std::make_shared<std::deque<qint64>>(earlier.begin(), earlier.end());
    return [=](qint64 at) {
        while (!taken->empty() && taken->front() <= at - spanMs)
            taken->pop_front();
        if (int(taken->size()) >= count)
            return false;
        taken->push_back(at);
        return true;
    };
}

QList<qint64> takenBefore(int count, qint64 at)
{
    return QList<qint64>(count, at);
}

// Takes everything but the one request numbered `busy`, which finds the host unavailable.
Limit unavailableOnce(int busy)
{
    auto asked = std::make_shared<int>(0);
    return [=](qint64) { return ++*asked != busy; };
}

Limit fixedWindow(int count, qint64 spanMs)
{
    auto window = std::make_shared<std::pair<qint64, int>>(-1, 0);
    return [=](qint64 at) {
        if (at / spanMs != window->first)
            *window = {at / spanMs, 0};
        return window->second < count && ++window->second > 0;
    };
}

Limit tokenBucket(int capacity, qint64 refillMs)
{
    auto state = std::make_shared<std::pair<double, qint64>>(capacity, 0); // tokens, when
    return [=](qint64 at) {
        state->first = qMin<double>(capacity, state->first + double(at - state->second) / refillMs);
        state->second = at;
        if (state->first < 1)
            return false;
        state->first -= 1;
        return true;
    };
}

Limit unlimited()
{
    return [](qint64) { return true; };
}

struct Run
{
    qint64 endMs = 0;
    int refusals = 0;
    int pauses = 0;
    int sizesGivenUp = 0;        // photos refused more than MaxWaits times in a row
    int mostUnderWayProbing = 0; // from the first refusal until a photo sent after it passed
};

constexpr int MaxWaits = 5; // a photo's refusals in a row before it tries its next size

// A saver of `photos` photos, `lanes` at a time, each taking `photoMs` once the host takes it,
// against one limited host, in simulated time: the pace decides every start.
Run save(const Limit &limit, int photos, int lanes, qint64 photoMs)
{
    PhotoHostPace pace;
    struct End
    {
        qint64 at;
        qint64 sentAt;
        bool taken;
        int refusals; // of its photo in a row, this one too
        bool operator>(const End &other) const { return at > other.at; }
    };
    std::priority_queue<End, std::vector<End>, std::greater<>> underWay;
    std::deque<int> waiting(photos, 0); // each photo's refusals in a row
    Run run;
    qint64 now = 0;
    qint64 firstRefusal = -1;
    bool probing = false;
    while (!waiting.empty() || !underWay.empty()) {
        const int mayRun = qMin(lanes, pace.lanes());
        while (!waiting.empty() && int(underWay.size()) < mayRun && pace.allowedAt() <= now) {
            pace.sent(now);
            const bool taken = limit(now);
            underWay.push({now + (taken ? photoMs : 2), now, taken, waiting.front() + 1});
            waiting.pop_front();
            if (probing)
                run.mostUnderWayProbing = qMax(run.mostUnderWayProbing, int(underWay.size()));
        }
        const bool mayStart = !waiting.empty() && int(underWay.size()) < mayRun;
        const qint64 wake = mayStart ? pace.allowedAt() : -1;
        if (!underWay.empty() && (wake < 0 || underWay.top().at <= wake)) {
            const End end = underWay.top();
            underWay.pop();
            now = end.at;
            if (end.taken) {
                pace.accepted(end.sentAt);
                probing = probing && end.sentAt <= firstRefusal;
                continue;
            }
            ++run.refusals;
            if (firstRefusal < 0) {
                firstRefusal = now;
                probing = true;
            }
            if (pace.refused(end.sentAt, now, std::nullopt, Second))
                ++run.pauses;
            // While the span is found a photo is not to blame; else its waits are counted.
            const int waits = pace.findingSpan() ? end.refusals - 1 : end.refusals;
            if (waits > MaxWaits)
                ++run.sizesGivenUp;
            waiting.push_front(waits > MaxWaits ? 0 : waits);
        } else if (wake >= 0) {
            now = wake;
        }
    }
    run.endMs = now;
    return run;
}

} // namespace

// How one photo host's pace learns its limit from refusals, met in simulated time.
class TestPhotoHostPace : public QObject
{
    Q_OBJECT

private slots:
    void learnsTheLimit_data();
    void learnsTheLimit();
    void oneAtATimeAfterARefusal();
};

void TestPhotoHostPace::learnsTheLimit_data()
{
    QTest::addColumn<Limit>("limit");
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("lanes");
    QTest::addColumn<qint64>("photoMs");
    QTest::addColumn<qint64>("mostMs");
    QTest::addColumn<int>("mostRefusals");

    // Within 1.15 times what the limit allows: 110 photos after the first 20, 3 s each.
    const qint64 minute = 330'000 * 115 / 100;
    QTest::newRow("20 in any 60 s")
        << slidingWindow(20, 60'000) << 130 << 4 << qint64(50) << minute << 15;
    // The last ten go six minutes after the first twenty, which took five seconds.
    QTest::newRow("20 in any 60 s, photos of a second")
        << slidingWindow(20, 60'000) << 130 << 4 << qint64(1000) << qint64(363'500 * 115 / 100)
        << 15;
    // Photos of six seconds need two at a time to keep up with the limit: the last ten go six
    // minutes after the first twenty, which took thirty seconds.
    QTest::newRow("20 in any 60 s, photos of six seconds")
        << slidingWindow(20, 60'000) << 130 << 4 << qint64(6000) << qint64(396'000 * 115 / 100)
        << 15;
    QTest::newRow("20 a minute of the clock")
        << fixedWindow(20, 60'000) << 130 << 4 << qint64(50) << minute << 15;
    QTest::newRow("a bucket of 20, one more every 3 s")
        << tokenBucket(20, 3000) << 130 << 4 << qint64(50) << minute << 15;
    QTest::newRow("500 in any hour") << slidingWindow(500, 3'600'000) << 1500 << 4 << qint64(50)
                                     << qint64(7'200'000 * 115 / 100) << 30;
    // A run just before took it all: the first twenty wait for those to expire, 30 s.
    QTest::newRow("20 in any 60 s, all taken 30 s before")
        << slidingWindow(20, 60'000, takenBefore(20, -30'000)) << 130 << 4 << qint64(50)
        << qint64(360'000 * 115 / 100) << 15;
    // Found nearly full, the host is learnt to take three in 30 s: the pace recovers a
    // twentieth a round, within 1.8 times what the limit allows.
    QTest::newRow("20 in any 60 s, 17 taken 30 s before")
        << slidingWindow(20, 60'000, takenBefore(17, -30'000)) << 130 << 4 << qint64(50)
        << qint64(360'000 * 180 / 100) << 15;
    QTest::newRow("no limit") << unlimited() << 130 << 4 << qint64(1000) << qint64(33'000) << 0;
    // One passing refusal slows the rest at most to half the pace without it.
    QTest::newRow("no limit, unavailable once")
        << unavailableOnce(1000) << 3000 << 8 << qint64(300) << qint64(2 * 112'500) << 1;
}

void TestPhotoHostPace::learnsTheLimit()
{
    QFETCH(Limit, limit);
    QFETCH(int, photos);
    QFETCH(int, lanes);
    QFETCH(qint64, photoMs);
    QFETCH(qint64, mostMs);
    QFETCH(int, mostRefusals);

    const Run run = save(limit, photos, lanes, photoMs);
    QCOMPARE_LE(run.endMs, mostMs);
    QCOMPARE_LE(run.refusals, mostRefusals);
    QCOMPARE_LE(run.pauses, run.refusals);
    QCOMPARE(run.sizesGivenUp, 0);
    QCOMPARE_LE(run.mostUnderWayProbing, 1); // one photo at a time until one passed
}

// After a refusal one photo goes at a time; a refusal of a request sent before it was heard
// teaches nothing and begins no pause; a host that refused before it took anything is asked
// as freely as before, one photo at a time at first.
void TestPhotoHostPace::oneAtATimeAfterARefusal()
{
    PhotoHostPace pace;
    QVERIFY(pace.lanes() > 8);
    for (qint64 at = 0; at < 4; ++at)
        pace.sent(at);
    pace.accepted(0);
    pace.accepted(1);
    QCOMPARE(pace.refused(2, 10, std::nullopt, Second), std::optional<qint64>(10'000));
    QCOMPARE(pace.refused(3, 11, std::nullopt, Second), std::nullopt);
    QCOMPARE(pace.lanes(), 1);
    QCOMPARE(pace.allowedAt(), qint64(10'010));
    // The probe passes: two taken in the 10 s from the first, so the third waits for the span.
    pace.sent(10'010);
    pace.accepted(10'010);
    QCOMPARE(pace.allowedAt(), qint64(1 + 10'010));
    QCOMPARE(pace.lanes(), 1);

    PhotoHostPace full;
    full.sent(0);
    QVERIFY(full.refused(0, 5, std::nullopt, Second));
    full.sent(10'005);
    full.accepted(10'005);
    QCOMPARE(full.allowedAt(), qint64(10'005));
    QCOMPARE(full.lanes(), 1);
    for (qint64 at = 10'006; at < 10'010; ++at) {
        full.sent(at);
        full.accepted(at);
    }
    QCOMPARE(full.lanes(), 2);
}

QTEST_GUILESS_MAIN(TestPhotoHostPace)
#include "tst_PhotoHostPace.moc"
