#include "SavingSimulation.h"

#include <QtDebug>

#include <algorithm>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace Shutterhoard::Testing {

namespace {

constexpr std::chrono::milliseconds Second(1000);
constexpr int MaxWaits = 5;         // a photo's counted refusals before its next size
constexpr qint64 RefusalMs = 5;     // a refusal's answer
constexpr qint64 OracleStepMs = 50; // how often the oracle looks again
constexpr qint64 LongestMs = 4 * 3'600'000;
constexpr qint64 Never = std::numeric_limits<qint64>::max();

struct Photo
{
    int number = 0;
    int size = 0;
    int waits = 0;
    qint64 readyAt = 0;
    PhotoHostPace::PhotoRefusals refusals;
    bool transferring = false;
    bool ended = false;
    bool waitedForPlace = false; // until its first request: it waited only for a transfer
};

struct End
{
    qint64 at = 0;
    qint64 sentAt = 0;
    quint64 request = 0;
    int photo = 0;
    bool taken = false;
    bool operator>(const End &other) const { return at > other.at; }
};

// The policy's wait for a photo refused `waits` times at its size.
qint64 photosWaitMs(int waits, const std::optional<qint64> &retryAfterSeconds)
{
    if (retryAfterSeconds && *retryAfterSeconds >= 1)
        return qMin<qint64>(*retryAfterSeconds, PhotoHostPace::MaxRetryAfterSeconds) * 1000;
    return (qint64(10) << qBound(0, waits - 1, 5)) * 1000;
}

// Photos listed by now: in batches, or an album once the one before it has ended.
class Listing
{
public:
    explicit Listing(const Arrivals &arrivals)
        : m_arrivals(arrivals)
    {}

    int total() const
    {
        if (m_arrivals.albums.isEmpty())
            return m_arrivals.photos;
        int sum = 0;
        for (int album : m_arrivals.albums)
            sum += album;
        return sum;
    }

    // How many are listed by now, and when more will be (Never when none or not yet known).
    int listed(qint64 now, const std::vector<Photo> &photos, qint64 &next)
    {
        next = Never;
        if (m_arrivals.albums.isEmpty()) {
            if (m_arrivals.batch <= 0)
                return m_arrivals.photos;
            const qint64 batches = now / qMax<qint64>(1, m_arrivals.batchGapMs) + 1;
            const int count = int(qMin<qint64>(m_arrivals.photos, batches * m_arrivals.batch));
            if (count < m_arrivals.photos)
                next = batches * m_arrivals.batchGapMs;
            return count;
        }
        int count = 0;
        for (int album = 0; album < m_albumsListed; ++album)
            count += m_arrivals.albums[album];
        const bool albumEnded = std::all_of(photos.begin(), photos.end(),
                                            [](const Photo &photo) { return photo.ended; });
        if (albumEnded && m_albumsListed < m_arrivals.albums.size()) {
            if (m_albumEndedAt < 0)
                m_albumEndedAt = now;
            if (m_albumsListed == 0 || now >= m_albumEndedAt + m_arrivals.albumGapMs) {
                count += m_arrivals.albums[m_albumsListed++];
                m_albumEndedAt = -1;
            } else {
                next = m_albumEndedAt + m_arrivals.albumGapMs;
            }
        }
        return count;
    }

private:
    const Arrivals &m_arrivals;
    int m_albumsListed = 0;
    qint64 m_albumEndedAt = -1;
};

} // namespace

Outcome simulate(const Job &job, const Limit &limit, bool oracle)
{
    PhotoHostPace pace;
    Listing listing(job.arrivals);
    std::vector<Photo> photos;
    std::priority_queue<End, std::vector<End>, std::greater<>> underWay;
    // A taken photo's answer begins as soon as a refusal would come: the host took it then.
    std::priority_queue<End, std::vector<End>, std::greater<>> accepted;
    Outcome outcome;
    qint64 now = 0;
    qint64 lastRefusal = -1;
    bool refusing = false; // a refusal heard since the host last took one
    const auto transferring = [&] { return int(underWay.size()); };
    const bool trace = !oracle && qEnvironmentVariableIsSet("SIMULATION_TRACE");
    while (now < LongestMs) {
        qint64 nextListing = Never;
        const int listed = listing.listed(now, photos, nextListing);
        while (int(photos.size()) < listed)
            photos.push_back(Photo{int(photos.size()), 0, 0, 0, {}, false, false, false});
        const bool allEnded = std::all_of(photos.begin(), photos.end(),
                                          [](const Photo &photo) { return photo.ended; });
        if (allEnded && int(photos.size()) == listing.total())
            break;
        if (!oracle && pace.givenUp(now, Second)) {
            outcome.givenUp = true;
            for (const Photo &photo : photos)
                outcome.failed += photo.ended ? 0 : 1;
            outcome.failed += listing.total() - int(photos.size());
            break;
        }
        // Photos go in list order; one the host holds back holds back those after it. One
        // refused in the host's spell goes only when no other may.
        qint64 wake = qMin(nextListing, underWay.empty() ? Never : underWay.top().at);
        bool sentOne = false;
        for (const bool behindToo : {false, true}) {
            if (behindToo && (sentOne || oracle))
                break;
            for (Photo &photo : photos) {
                if (photo.ended || photo.transferring)
                    continue;
                if (photo.readyAt > now) {
                    wake = qMin(wake, photo.readyAt);
                    continue; // it waits its own time
                }
                if (!oracle && !behindToo && pace.waitsBehind(photo.refusals))
                    continue;
                if (transferring() >= job.transfers) {
                    // As the saver: only a photo yet to start waits for a place of its own.
                    photo.waitedForPlace = photo.refusals.first < 0;
                    break;
                }
                const bool allowed = oracle
                                         ? limit(now + job.phaseMs, photo.number, photo.size, false)
                                         : transferring() < pace.lanes() && pace.allowedAt() <= now;
                if (!allowed) {
                    photo.waitedForPlace = false; // the host's pace holds it, not the transfers
                    if (oracle)
                        wake = qMin(wake, now + OracleStepMs);
                    else if (transferring() < pace.lanes())
                        wake = qMin(wake, pace.allowedAt());
                    break;
                }
                const quint64 request =
                    oracle ? 0 : pace.sent(now, std::exchange(photo.waitedForPlace, false));
                if (refusing)
                    outcome.mostUnderWayRefusing =
                        qMax(outcome.mostUnderWayRefusing, transferring() + 1);
                if (const qint64 refusal = std::exchange(lastRefusal, -1); refusal >= 0) {
                    const qint64 after = now - refusal; // the first request after a refusal
                    if (outcome.soonestAfterRefusal < 0 || after < outcome.soonestAfterRefusal)
                        outcome.soonestAfterRefusal = after;
                }
                const bool taken = limit(now + job.phaseMs, photo.number, photo.size, true);
                if (taken && !oracle)
                    accepted.push({now + RefusalMs, now, request, photo.number, true});
                underWay.push(
                    {now + (taken ? job.photoMs : RefusalMs), now, request, photo.number, taken});
                photo.transferring = true;
                sentOne = true;
            }
        }
        if (!underWay.empty())
            wake = qMin(wake, underWay.top().at);
        if (!accepted.empty())
            wake = qMin(wake, accepted.top().at);
        if (wake == Never)
            break; // nothing will happen again: a fault the caller sees in the counts
        now = qMax(now, wake);
        for (; !accepted.empty() && accepted.top().at <= now; accepted.pop()) {
            pace.taken(accepted.top().request);
            refusing = false;
        }
        while (!underWay.empty() && underWay.top().at <= now) {
            const End end = underWay.top();
            underWay.pop();
            Photo &photo = photos[std::size_t(end.photo)];
            photo.transferring = false;
            if (end.taken) {
                if (trace)
                    qDebug("%9.3f taken photo %d sent %9.3f", end.at / 1000.0, end.photo,
                           end.sentAt / 1000.0);
                photo.ended = true;
                ++outcome.saved;
                outcome.lastSavedMs = end.at;
                continue;
            }
            ++outcome.refusals;
            if (trace)
                qDebug("%9.3f refused photo %d size %d sent %9.3f", end.at / 1000.0, end.photo,
                       photo.size, end.sentAt / 1000.0);
            const PhotoHostPace::Refusal refusal =
                pace.refused(end.request, end.at, job.retryAfterSeconds, photo.refusals, Second);
            refusing = true;
            lastRefusal = end.at;
            if (photo.refusals.first < 0)
                photo.refusals.first = end.at;
            photo.refusals.last = end.at;
            photo.readyAt = end.at;
            if (!refusal.photosWait)
                continue;
            if (++photo.waits > MaxWaits) {
                photo.waits = 0;
                ++outcome.sizesGivenUp;
                if (++photo.size == job.sizes) {
                    photo.ended = true;
                    ++outcome.failed;
                }
                continue;
            }
            if (!refusal.pauseMs) // its own refusal: it waits alone
                photo.readyAt = end.at + photosWaitMs(photo.waits, job.retryAfterSeconds);
        }
    }
    outcome.endMs = now;
    return outcome;
}

} // namespace Shutterhoard::Testing
