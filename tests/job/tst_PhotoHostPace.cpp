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

Limit slidingWindow(int count, qint64 spanMs)
{
    auto taken = std::make_shared<std::deque<qint64>>();
    return [=](qint64 at) {
        while (!taken->empty() && taken->front() <= at - spanMs)
            taken->pop_front();
        if (int(taken->size()) >= count)
            return false;
        taken->push_back(at);
        return true;
    };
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
    int mostUnderWayAfterRefusal = 0; // until the pace had learnt its span
};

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
        bool operator>(const End &other) const { return at > other.at; }
    };
    std::priority_queue<End, std::vector<End>, std::greater<>> underWay;
    Run run;
    qint64 now = 0;
    int waiting = photos;
    bool refusedYet = false;
    while (waiting > 0 || !underWay.empty()) {
        const int mayRun = qMin(lanes, pace.lanes());
        while (waiting > 0 && int(underWay.size()) < mayRun && pace.allowedAt() <= now) {
            pace.sent(now);
            const bool taken = limit(now);
            underWay.push({now + (taken ? photoMs : 2), now, taken});
            --waiting;
            if (refusedYet)
                run.mostUnderWayAfterRefusal =
                    qMax(run.mostUnderWayAfterRefusal, int(underWay.size()));
        }
        const qint64 wake = waiting > 0 && int(underWay.size()) < mayRun ? pace.allowedAt() : -1;
        if (!underWay.empty() && (wake < 0 || underWay.top().at <= wake)) {
            const End end = underWay.top();
            underWay.pop();
            now = end.at;
            if (end.taken) {
                pace.accepted(end.sentAt);
            } else {
                ++run.refusals;
                ++waiting; // the same photo again
                refusedYet = true;
                if (pace.refused(end.sentAt, now, std::nullopt, Second))
                    ++run.pauses;
            }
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
    void oneAtATimeAfterARefusalThenMore();
};

void TestPhotoHostPace::learnsTheLimit_data()
{
    QTest::addColumn<Limit>("limit");
    QTest::addColumn<int>("photos");
    QTest::addColumn<qint64>("photoMs");
    QTest::addColumn<qint64>("floorMs"); // the limit's own: the first allowance at once
    QTest::addColumn<int>("mostRefusals");

    // 110 photos after the first 20, three seconds each.
    QTest::newRow("20 in any 60 s")
        << slidingWindow(20, 60'000) << 130 << qint64(50) << qint64(330'000) << 15;
    // The last ten go six minutes after the first twenty, which took five seconds.
    QTest::newRow("20 in any 60 s, photos of a second")
        << slidingWindow(20, 60'000) << 130 << qint64(1000) << qint64(363'500) << 15;
    QTest::newRow("20 a minute of the clock")
        << fixedWindow(20, 60'000) << 130 << qint64(50) << qint64(330'000) << 15;
    QTest::newRow("a bucket of 20, one more every 3 s")
        << tokenBucket(20, 3000) << 130 << qint64(50) << qint64(330'000) << 15;
    QTest::newRow("500 in any hour")
        << slidingWindow(500, 3'600'000) << 1500 << qint64(50) << qint64(7'200'000) << 30;
    QTest::newRow("no limit") << unlimited() << 130 << qint64(1000) << qint64(33'000) << 0;
}

void TestPhotoHostPace::learnsTheLimit()
{
    QFETCH(Limit, limit);
    QFETCH(int, photos);
    QFETCH(qint64, photoMs);
    QFETCH(qint64, floorMs);
    QFETCH(int, mostRefusals);

    const Run run = save(limit, photos, 4, photoMs);
    QCOMPARE_LE(run.endMs, floorMs * 115 / 100);
    QCOMPARE_LE(run.refusals, mostRefusals);
    QCOMPARE_LE(run.pauses, run.refusals);
    if (run.refusals > 0)
        QCOMPARE(run.mostUnderWayAfterRefusal > 0, true);
}

// After a refusal one photo goes at a time; each allowance taken without one adds a transfer.
void TestPhotoHostPace::oneAtATimeAfterARefusalThenMore()
{
    PhotoHostPace pace;
    QVERIFY(pace.lanes() > 8);
    for (qint64 at = 0; at < 3; ++at)
        pace.sent(at);
    pace.accepted(0);
    pace.accepted(1);
    QCOMPARE(pace.refused(2, 10, std::nullopt, Second), std::optional<qint64>(10'000));
    QCOMPARE(pace.lanes(), 1);
    QCOMPARE(pace.allowedAt(), qint64(10'010));
    // The probe passes: two taken in the 10 s from the first.
    pace.sent(10'010);
    pace.accepted(10'010);
    QCOMPARE(pace.allowedAt(), qint64(10'011));
    QCOMPARE(pace.lanes(), 1);
    pace.sent(10'011);
    pace.accepted(10'011);
    pace.sent(20'020); // near the span's edge, as the next two
    pace.accepted(20'020);
    QCOMPARE(pace.lanes(), 2);
    // A refusal of a request sent before it was heard teaches nothing and begins no pause.
    pace.sent(20'021);
    pace.sent(20'022);
    QVERIFY(pace.refused(20'021, 20'030, std::nullopt, Second));
    QCOMPARE(pace.refused(20'022, 20'031, std::nullopt, Second), std::nullopt);
    QCOMPARE(pace.lanes(), 1);
}

QTEST_GUILESS_MAIN(TestPhotoHostPace)
#include "tst_PhotoHostPace.moc"
