// The photo host's pace against a wide table of limits in simulated time, beyond the tests'
// rows: sliding windows, windows of the clock and buckets of many sizes, hosts found partly
// used, limits that change, photos listed in batches or album after album, photos of 50 ms to
// 4 s, four and eight transfers, each at three points of the host's window. Prints each row's
// worst time against its floor and its most refusals, marks those past 1.2 times or 15
// refusals, and sums up.
#include "HostLimits.h"
#include "SavingSimulation.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Shutterhoard::Testing;

namespace {

// One line of the report. The limit is a function that makes the host's limit, not a limit itself,
// so each simulated run starts with a new one and nothing used up in one run carries over to the
// next.
struct Row
{
    std::string name;
    MakeLimit limit;
    Job job;
    qint64 periodMs = 0; // the host's window, for the phases
};

struct WindowLimit
{
    int count;
    qint64 spanMs;
};

struct BucketLimit
{
    int capacity;
    qint64 refillMs;
};

// The values pass through C variable arguments, so the format must match their types exactly: %lld
// for qint64 and %d for int. A std::string cannot be passed.
template <typename... Values> std::string named(const char *format, Values... values)
{
    return QString::asprintf(format, values...).toStdString();
}

// Sets only the number of photos, their duration and the transfers at once; all else keeps the
// defaults of Job, and the rows with batches or albums change the arrivals afterwards.
Job job(int photos, qint64 photoMs, int transfers)
{
    Job job;
    job.arrivals.photos = photos;
    job.photoMs = photoMs;
    job.transfers = transfers;
    return job;
}

// Builds 199 rows: 162 for nine windows, three durations, two transfer counts and three kinds of
// limit; 24 for the buckets; 9 for the listing's arrivals; and 4 for limits that change. The
// lambdas capture by value because the rows outlive the loop variables they use.
std::vector<Row> rows()
{
    std::vector<Row> rows;
    for (const WindowLimit w : {WindowLimit{5, 10'000},
                                {10, 30'000},
                                {15, 45'000},
                                {20, 60'000},
                                {50, 60'000},
                                {100, 300'000},
                                {6, 60'000},
                                {30, 30'000},
                                {3, 5'000}}) {
        // Seven windows' worth of photos, so that the limit and not the first burst decides the
        // time, but at least 60: a count of 5 gives 60 and a count of 100 gives 700.
        const int photos = qMax(60, w.count * 7);
        const qint64 seconds = w.spanMs / 1000;
        for (const qint64 photoMs : {50, 1000, 4000}) {
            for (const int transfers : {4, 8}) {
                const Job j = job(photos, photoMs, transfers);
                rows.push_back({named("any %d in %llds, photos of %lld ms, %d at once", w.count,
                                      seconds, photoMs, transfers),
                                [w] { return slidingWindow(w.count, w.spanMs); }, j, w.spanMs});
                rows.push_back({named("clock %d in %llds, photos of %lld ms, %d at once", w.count,
                                      seconds, photoMs, transfers),
                                [w] { return fixedWindow(w.count, w.spanMs); }, j, w.spanMs});
                // Rounded down: 20 gives 13 places taken and 5 gives 3. They are handed to the
                // window as that many entries of 0.
                const int used = w.count * 2 / 3;
                rows.push_back(
                    {named("any %d in %llds, two thirds used, photos of %lld ms, %d at once",
                           w.count, seconds, photoMs, transfers),
                     [w, used] { return slidingWindow(w.count, w.spanMs, QList<qint64>(used, 0)); },
                     j, w.spanMs});
            }
        }
    }
    for (const BucketLimit b :
         {BucketLimit{10, 2000}, {20, 3000}, {5, 1000}, {30, 5000}, {50, 1000}, {3, 4000}}) {
        // A full bucket plus what 300 s refill, kept between 80 and 400: a bucket of 10 with one
        // each 2000 ms gives 160, while one of 3 with one each 4000 ms gives 78 and is raised to
        // 80.
        const int photos = qBound(80, int(b.capacity + 300'000 / b.refillMs), 400);
        for (const qint64 photoMs : {50, 1000}) {
            for (const int transfers : {4, 8}) {
                // The period for the phases is the time an empty bucket takes to fill, 20 s for 10
                // at one each 2000 ms.
                rows.push_back({named("bucket of %d, one each %lld ms, photos of %lld ms, %d at "
                                      "once",
                                      b.capacity, b.refillMs, photoMs, transfers),
                                [b] { return tokenBucket(b.capacity, b.refillMs); },
                                job(photos, photoMs, transfers), b.refillMs * b.capacity});
            }
        }
    }
    // Photos as the listing brings them: ten a second, or album after album.
    for (const WindowLimit w : {WindowLimit{20, 60'000}, {5, 10'000}, {50, 300'000}}) {
        Job batches = job(qMax(60, w.count * 7), 50, 4);
        batches.arrivals.batch = 10;
        batches.arrivals.batchGapMs = 1000;
        rows.push_back({named("any %d in %llds, listed ten a second", w.count, w.spanMs / 1000),
                        [w] { return slidingWindow(w.count, w.spanMs); }, batches, w.spanMs});
        // The count is 0 because the photos come from the album list instead, 130 over the six
        // albums.
        Job albums = job(0, 50, 4);
        albums.arrivals.albums = {12, 30, 7, 40, 25, 16};
        albums.arrivals.albumGapMs = 2000;
        rows.push_back(
            {named("any %d in %llds, six albums one after another", w.count, w.spanMs / 1000),
             [w] { return slidingWindow(w.count, w.spanMs); }, albums, w.spanMs});
        rows.push_back(
            {named("clock %d in %llds, six albums one after another", w.count, w.spanMs / 1000),
             [w] { return fixedWindow(w.count, w.spanMs); }, albums, w.spanMs});
    }
    for (const int factor : {2, 3}) {
        rows.push_back({named("any 30 in 60 s, cut by %d at 120 s", factor),
                        [factor] {
                            // Both limits are made inside the lambda, so every run gets its own
                            // pair. The cut leaves 15 or 10 in 60 s, from 120 s on.
                            return changingAt(120'000, slidingWindow(30, 60'000),
                                              slidingWindow(30 / factor, 60'000));
                        },
                        job(200, 50, 4), 60'000});
        rows.push_back({named("any 10 in 60 s, times %d at 120 s", factor),
                        [factor] {
                            return changingAt(120'000, slidingWindow(10, 60'000),
                                              slidingWindow(10 * factor, 60'000));
                        },
                        job(200, 50, 4), 60'000});
    }
    return rows;
}

} // namespace

// Simulates every row at three phases, each time once for the floor and once for the pace itself.
// With "--short" only the marked rows are printed, but the summary still counts all of them. The
// exit code is 0 even when rows are marked, as the result is a report to read and not a test.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool onlyShort = app.arguments().contains(QStringLiteral("--short"));
    int shortRows = 0;
    int total = 0;
    double logSum = 0;
    for (Row &row : rows()) {
        double worst = 0;
        int refusals = 0;
        // The start, one third and two thirds of the host's window: 0, 20,000 and 40,000 ms for a
        // window of 60 s.
        for (const qint64 phase : {qint64(0), row.periodMs / 3, row.periodMs * 2 / 3}) {
            row.job.phaseMs = phase;
            const Outcome floor = simulate(row.job, row.limit(), true);
            const Outcome run = simulate(row.job, row.limit());
            // Times compare only when both runs saved the same number of photos. Otherwise the
            // ratio is set to 99, which is sure to mark the row.
            const double ratio = run.saved == floor.saved ? double(run.endMs) / floor.endMs : 99.0;
            worst = qMax(worst, ratio);
            // The most refusals and the worst time are kept separately, so the two figures printed
            // for a row may come from different phases.
            refusals = qMax(refusals, run.refusals);
        }
        const bool isShort = worst > 1.2 || refusals > 15;
        ++total;
        shortRows += isShort ? 1 : 0;
        // Summing logarithms gives the geometric mean at the end: ratios of 1 and 4 average to 2,
        // not 2.5, so one bad row weighs less.
        logSum += std::log(worst);
        if (isShort || !onlyShort)
            std::printf("%-62s %5.2f %3d%s\n", row.name.c_str(), worst, refusals,
                        isShort ? "  short" : "");
    }
    std::printf("%d of %d rows short of 1.2 times the floor or 15 refusals; geometric mean of "
                "the worst ratios %.3f\n",
                shortRows, total, std::exp(logSum / total));
    return 0;
}
