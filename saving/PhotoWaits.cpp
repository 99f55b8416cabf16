// A photo's waits after its host refused it: its own time, behind the others while the host
// refuses, and the end of a host that refuses everything.
#include "JobContext.h"
#include "JobLog.h"
#include "PoliteRetrieval.h"
#include "SavingPhoto.h"

namespace Shutterhoard {

bool PhotoSaver::waitsAside(const Photo &photo)
{
    if (photo.transfer)
        return false;
    if (photo.waitsUntil >= 0)
        return true;
    return !m_behindMayGo && !photo.host.isEmpty() &&
           m_job.retrieval.photoWaitsBehind(photo.host, photo.refusals);
}

std::optional<PhotoSaver::Outcome> PhotoSaver::givenUpOn(const QString &host)
{
    return m_job.retrieval.photoHostGivenUp(host) ? std::optional(Outcome::GivenUp) : std::nullopt;
}

bool PhotoSaver::waitsItsTurn(Photo &photo)
{
    const qint64 now = m_job.retrieval.now();
    if (photo.waitsUntil > now) {
        wakeIn(photo.waitsUntil - now);
        return true;
    }
    photo.waitsUntil = -1;
    if (!waitsAside(photo))
        return false;
    m_behindHeld = true;
    return true;
}

bool PhotoSaver::refusedAgain(Photo &photo, const TransferResult &result,
                              const PhotoHostPace::Refusal &refusal)
{
    if (!PoliteRetrieval::asksToSlowDown(result))
        return false;
    const qint64 now = m_job.retrieval.now();
    if (photo.refusals.first < 0)
        photo.refusals.first = now;
    photo.refusals.last = now;
    if (!refusal.photosWait)
        return true; // the host's refusal, not the photo's: it goes when the host lets it
    if (photo.waits++ == PoliteRetrieval::MaxWaits)
        return false;       // its next size follows
    if (!refusal.pauseMs) { // refused for its own sake: it waits alone, the others go
        const qint64 seconds =
            PoliteRetrieval::waitSeconds(result.retryAfterSeconds, photo.waits - 1);
        photo.waitsUntil = now + seconds * m_job.retrieval.second().count();
        qCDebug(jobLog).noquote() << "photo" << photo.source->name() << ": waits" << seconds
                                  << "s before asking again";
    }
    return true;
}

} // namespace Shutterhoard
