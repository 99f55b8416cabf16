#pragma once

#include "HostLimits.h"
#include "PhotoHostPace.h"

#include <QList>

#include <optional>

namespace Shutterhoard::Testing {

// How the photos of a simulated job arrive: in batches, or album after album.
struct Arrivals
{
    int photos = 0;
    int batch = 0;         // photos listed at once, 0: all at the start
    qint64 batchGapMs = 0; // between batches
    QList<int> albums;     // when given, photos in albums, each listed once the one before ended
    qint64 albumGapMs = 0; // from an album's end to its next one's listing
};

struct Job
{
    Arrivals arrivals;
    int transfers = 6; // the job's own default
    qint64 photoMs = 50;                     // a taken photo's transfer
    int sizes = 3;                           // attempts of each photo
    std::optional<qint64> retryAfterSeconds; // in every refusal
    qint64 phaseMs = 0;                      // the host's clock when the job starts
};

struct Outcome
{
    qint64 endMs = 0;
    qint64 lastSavedMs = 0;
    int saved = 0;
    int failed = 0;
    int refusals = 0;
    int sizesGivenUp = 0; // photos that went on to a smaller size
    bool givenUp = false;
    int mostUnderWayRefusing = 0;    // transfers at once while the host was refusing
    qint64 soonestAfterRefusal = -1; // the shortest time from a refusal to the next request
};

// The job's saving as the saver does it, against one host, in simulated time: photos start in
// list order, `transfers` at once; the host's pace hears a taken photo as its answer begins; a
// photo refused waits its own time while the others go, and after five waits tries its next size.
// With an oracle, requests go only when the host would take them: the limit's floor.
Outcome simulate(const Job &job, const Limit &limit, bool oracle = false);

} // namespace Shutterhoard::Testing
