#include "PhotoHostPace.h"
#include "SavingSimulation.h"

#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;

namespace {

constexpr std::chrono::milliseconds Second(1000);
constexpr qint64 Minute = 60'000;

Job photosAtOnce(int photos, qint64 photoMs = 50)
{
    Job job;
    job.arrivals.photos = photos;
    job.photoMs = photoMs;
    return job;
}

QList<qint64> phases(qint64 periodMs)
{
    return {0, periodMs / 4, periodMs / 2, periodMs * 3 / 4};
}

} // namespace

Q_DECLARE_METATYPE(Job)

// How one photo host's pace learns its limit from what it takes and refuses, in simulated
// time, each row at several points of the host's window: the job against the limit's floor
// (the same job sending only what the host would take) and the refusals it met.
class TestPhotoHostPace : public QObject
{
    Q_OBJECT

private slots:
    void keepsToTheLimit_data();
    void keepsToTheLimit();
    void aPhotoRefusedAloneFailsAlone();
    void aHostRefusingEverythingIsGivenUp();
    void sizesAreTriedInTurnWhileTheHostRefuses_data();
    void sizesAreTriedInTurnWhileTheHostRefuses();
    void oneAtATimeAfterARefusal();
};

void TestPhotoHostPace::keepsToTheLimit_data()
{
    QTest::addColumn<MakeLimit>("limit");
    QTest::addColumn<MakeLimit>("floorLimit"); // where it differs: the same host, known
    QTest::addColumn<Job>("job");
    QTest::addColumn<QList<qint64>>("phases");
    QTest::addColumn<qint64>("slackMs"); // beside the ratio to the floor
    QTest::addColumn<double>("mostRatio");
    QTest::addColumn<int>("mostRefusals");

    // The pace's aim in every row: within 1.2 times the floor and at most 15 refusals.
    const auto row = [](const char *name, MakeLimit limit, Job job, QList<qint64> at,
                        qint64 slackMs = 0, int mostRefusals = 15, MakeLimit floor = {},
                        double mostRatio = 1.2) {
        QTest::newRow(name) << limit << (floor ? floor : limit) << job << at << slackMs << mostRatio
                            << mostRefusals;
    };
    row("20 in any 60 s", [] { return slidingWindow(20, Minute); }, photosAtOnce(130), {0});
    row("30 in any 90 s", [] { return slidingWindow(30, 90'000); }, photosAtOnce(200), {0});
    row("20 in any 60 s, photos of a second", [] { return slidingWindow(20, Minute); },
        photosAtOnce(130, 1000), {0});
    row("20 in any 60 s, photos of 5 s", [] { return slidingWindow(20, Minute); },
        photosAtOnce(130, 5000), {0});
    // Short of the aim: spans shorter than the clock's window pass a window or two by luck.
    row(
        "8 in each 15 s of the clock", [] { return fixedWindow(8, 15'000); }, photosAtOnce(100),
        phases(15'000), 0, 15, {}, 1.25);
    row(
        "20 in each minute of the clock", [] { return fixedWindow(20, Minute); }, photosAtOnce(130),
        phases(Minute));
    row(
        "a bucket of 10, one more each 2 s", [] { return tokenBucket(10, 2000); },
        photosAtOnce(130), phases(20'000));
    row("a bucket of 20, one more each 3 s", [] { return tokenBucket(20, 3000); },
        photosAtOnce(130), {0});
    // A run just before took 12 of its 20, at different times before this job.
    // Short of the aim where the other run's requests expire ten seconds in: the first run and
    // its span are both what the other run left.
    row(
        "20 in any 60 s, 12 taken before",
        [] { return slidingWindow(20, Minute, QList<qint64>(12, 0)); }, photosAtOnce(130),
        {5000, 20'000, 35'000, 50'000}, 0, 15, {}, 1.45);
    // Short of the aim in refusals: the first six at once all meet a host already full.
    row(
        "20 in any 60 s, all taken before",
        [] { return slidingWindow(20, Minute, QList<qint64>(20, 0)); }, photosAtOnce(130),
        {10'000, 40'000}, 0, 17);
    // Short of the aim in refusals: the tighter limit is learnt afresh.
    row(
        "20 in any 60 s halving to 10 at 150 s",
        [] { return changingAt(150'000, slidingWindow(20, Minute), slidingWindow(10, Minute)); },
        photosAtOnce(130), {0, 20'000}, 0, 16);
    // Short of the aim: the looser limit is met a window or two late.
    row(
        "20 in any 60 s doubling to 40 at 150 s",
        [] { return changingAt(150'000, slidingWindow(20, Minute), slidingWindow(40, Minute)); },
        photosAtOnce(200), {0, 20'000}, 0, 15, {}, 1.25);
    Job batches = photosAtOnce(130);
    batches.arrivals.batch = 10;
    batches.arrivals.batchGapMs = 1000;
    row(
        "20 in any 60 s, listed ten a second", [] { return slidingWindow(20, Minute); }, batches,
        {0}, 10'000, 16); // short of the aim by one refusal: six went at once into the limit
    Job albums;
    albums.arrivals.albums = {12, 30, 7, 40, 25, 16};
    albums.arrivals.albumGapMs = 2000;
    row(
        "20 in any 60 s, a member's albums", [] { return slidingWindow(20, Minute); }, albums, {0},
        10'000);
    row("5 in any 10 s", [] { return slidingWindow(5, 10'000); }, photosAtOnce(80), {0});
    // Photos longer than the host's window leaves between them: the run goes on while the
    // job's transfers are all under way.
    row(
        "5 in any 10 s, photos of 4 s", [] { return slidingWindow(5, 10'000); },
        photosAtOnce(80, 4000), phases(10'000));
    Job retryNow = photosAtOnce(130);
    retryNow.retryAfterSeconds = 0;
    row("20 in any 60 s, Retry-After: 0", [] { return slidingWindow(20, Minute); }, retryNow, {0});
    Job retrySecond = photosAtOnce(80);
    retrySecond.retryAfterSeconds = 1;
    row("5 in any 10 s, Retry-After: 1", [] { return slidingWindow(5, 10'000); }, retrySecond, {0});
    // Short of the aim by one refusal: six at once into the limit.
    row(
        "60 in any 600 s", [] { return slidingWindow(60, 600'000); }, photosAtOnce(200), {0}, 0,
        16);
    // Short of the aim: a lifted limit is found one window at a time, and four at once.
    row(
        "3 in any 10 s lifted at 40 s",
        [] { return changingAt(40'000, slidingWindow(3, 10'000), unlimited()); },
        photosAtOnce(100, 1000), {0}, 0, 15, {}, 1.9);
    row(
        "no limit, one answer in ten unavailable", [] { return busyAt(0, 10); },
        photosAtOnce(130, 1000), {0}, 0, 15, [] { return unlimited(); });
    row(
        "no limit", [] { return unlimited(); }, photosAtOnce(130, 1000), {0}, 0, 0);
    Job many = photosAtOnce(3000, 300);
    many.transfers = 8;
    row(
        "no limit, unavailable once", [] { return busyAt(1000); }, many, {0}, 0, 1,
        [] { return unlimited(); });
}

void TestPhotoHostPace::keepsToTheLimit()
{
    QFETCH(MakeLimit, limit);
    QFETCH(MakeLimit, floorLimit);
    QFETCH(Job, job);
    QFETCH(QList<qint64>, phases);
    QFETCH(qint64, slackMs);
    QFETCH(double, mostRatio);
    QFETCH(int, mostRefusals);

    double worstRatio = 0;
    int mostMet = 0;
    for (const qint64 phase : phases) {
        job.phaseMs = phase;
        const Outcome floor = simulate(job, floorLimit(), true);
        const Outcome run = simulate(job, limit());
        qInfo("phase %5lld s: %6.1f s against %6.1f s = %.2f, %d refusals", phase / 1000,
              run.endMs / 1000.0, floor.endMs / 1000.0, double(run.endMs) / floor.endMs,
              run.refusals);
        QCOMPARE(run.saved, floor.saved);
        QCOMPARE(run.sizesGivenUp, 0);
        QCOMPARE_LE(run.mostUnderWayRefusing, 1);
        if (run.refusals > 0)
            QCOMPARE_GE(run.soonestAfterRefusal, Second.count() - 5);
        worstRatio = qMax(worstRatio, double(run.endMs - slackMs) / floor.endMs);
        mostMet = qMax(mostMet, run.refusals);
    }
    QCOMPARE_LE(worstRatio, mostRatio);
    QCOMPARE_LE(mostMet, mostRefusals);
}

// Three photos the host always refuses among free ones: each tries its next size after its
// waits and fails (or, once the others are saved, the host is given up), and the others go
// while they wait.
void TestPhotoHostPace::aPhotoRefusedAloneFailsAlone()
{
    Job job = photosAtOnce(30, 1000);
    const Outcome floor = simulate(job, unlimited(), true);
    const Outcome run = simulate(job, refusingPhotos({3, 11, 20}, unlimited()));
    QCOMPARE(run.saved, 27);
    QCOMPARE(run.failed, 3);
    QCOMPARE_GE(run.sizesGivenUp, 3);
    // Each of the three begins a spell of a second, one photo at a time, then the rest go.
    QCOMPARE_LE(run.lastSavedMs, floor.endMs * 12 / 10 + 3 * 3 * Second.count());
}

void TestPhotoHostPace::aHostRefusingEverythingIsGivenUp()
{
    const Outcome run = simulate(photosAtOnce(40), refusingEverything());
    QVERIFY(run.givenUp);
    QCOMPARE(run.saved, 0);
    QCOMPARE(run.failed, 40);
    QCOMPARE_LE(run.endMs, (PhotoHostPace::GiveUpSeconds + 300) * 1000);
    QCOMPARE_LE(run.refusals, 20);
}

// One photo on a host that refuses its sizes, as a user meets it: each size gets its waits
// and the job ends before the host is given up.
void TestPhotoHostPace::sizesAreTriedInTurnWhileTheHostRefuses_data()
{
    QTest::addColumn<MakeLimit>("limit");
    QTest::addColumn<std::optional<qint64>>("retryAfter");
    QTest::addColumn<int>("saved");

    QTest::newRow("every size, Retry-After: 5")
        << MakeLimit([] { return refusingEverything(); }) << std::optional<qint64>(5) << 0;
    QTest::newRow("the original unavailable, the next size fine")
        << MakeLimit([] { return refusingOriginals(); }) << std::optional<qint64>() << 1;
}

void TestPhotoHostPace::sizesAreTriedInTurnWhileTheHostRefuses()
{
    QFETCH(MakeLimit, limit);
    QFETCH(std::optional<qint64>, retryAfter);
    QFETCH(int, saved);

    Job job = photosAtOnce(1);
    job.retryAfterSeconds = retryAfter;
    const Outcome run = simulate(job, limit());
    QVERIFY(!run.givenUp);
    QCOMPARE(run.saved, saved);
    QCOMPARE(run.failed, 1 - saved);
    QCOMPARE(run.sizesGivenUp, saved ? 1 : job.sizes);
}

// After a refusal one request goes at a time, a second later at the soonest whatever
// Retry-After says; a refusal of a request sent before it was heard begins no pause; a
// host that refused before it took anything teaches nothing.
void TestPhotoHostPace::oneAtATimeAfterARefusal()
{
    PhotoHostPace pace;
    QVERIFY(pace.lanes() > 8);
    QList<quint64> requests;
    for (qint64 at = 0; at < 4; ++at)
        requests.append(pace.sent(at));
    pace.taken(requests[0]);
    pace.taken(requests[1]);
    const auto refusal = pace.refused(requests[2], 10, 0, {}, Second);
    QCOMPARE(refusal.pauseMs, std::optional<qint64>(1000));
    QVERIFY(!refusal.photosWait); // the host's limit, not the photo's
    const auto inFlight = pace.refused(requests[3], 11, std::nullopt, {}, Second);
    QCOMPARE(inFlight.pauseMs, std::nullopt);
    QVERIFY(!inFlight.photosWait);
    QCOMPARE(pace.lanes(), 1);
    QCOMPARE(pace.allowedAt(), qint64(1011)); // a second after the last refusal

    PhotoHostPace full;
    QVERIFY(full.refused(full.sent(0), 5, std::nullopt, {}, Second).pauseMs);
    QVERIFY(full.refused(full.sent(1005), 1010, std::nullopt, {5, 5}, Second).pauseMs);
    full.taken(full.sent(11'010));
    QCOMPARE(full.allowedAt(), qint64(11'010));
    QCOMPARE(full.lanes(), 1);
    const quint64 next = full.sent(11'011);
    full.taken(next);
    QCOMPARE(full.lanes(), 2);
    full.taken(next); // its answer began, then ended: told twice, it counts once
    QCOMPARE(full.lanes(), 2);
    // A host whose limit was learnt gets no more than four at once again, however much it takes.
    for (qint64 at = 11'012; at < 11'030; ++at)
        full.taken(full.sent(at));
    QCOMPARE(full.lanes(), PhotoHostPace::RefusedLanes);

    // A passing refusal leaves every transfer to the host.
    PhotoHostPace passing;
    passing.taken(passing.sent(0));
    QVERIFY(passing.refused(passing.sent(1), 5, std::nullopt, {}, Second).pauseMs);
    passing.taken(passing.sent(1005));
    QVERIFY(passing.lanes() > PhotoHostPace::RefusedLanes);
}

QTEST_GUILESS_MAIN(TestPhotoHostPace)
#include "tst_PhotoHostPace.moc"
