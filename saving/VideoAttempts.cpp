// A video's way to its attempts: its streams asked for right before it is fetched, and again once
// when a signed address has expired.
#include "ApiListing.h"
#include "JobContext.h"
#include "JobLog.h"
#include "JobSummary.h"
#include "JobTexts.h"
#include "JobView.h"
#include "RequestCheck.h"
#include "SavingPhoto.h"
#include "SiteSession.h"
#include "VideoStreams.h"

#include <QPointer>

namespace Shutterhoard {

std::optional<PhotoSaver::Outcome> PhotoSaver::startVideo(Photo &photo, const ListedPhoto &listing)
{
    photo.plan.name = loggedName(listing.name);
    photo.plan.attempts.clear(); // its sizes are stills, never saved in its place
    if (listing.media != ListedMedia::Video) {
        qCDebug(jobLog).noquote() << "item" << photo.plan.name << ": neither photo nor video";
        return Outcome::Failed;
    }
    if (!m_job.request.videos)
        return Outcome::LeftOut;
    photo.video = true;
    photo.secret = videoSecret(listing);
    photo.origin = listing.sizes.isEmpty() ? QString() : originOf(listing.sizes.first());
    return proceed(photo);
}

std::optional<PhotoSaver::Outcome> PhotoSaver::prepareVideo(Photo &photo)
{
    if (!std::exchange(photo.logged, true))
        m_job.view.addLog(JobTexts::downloadingVideo(photo.plan.name));
    if (photo.notReady)
        return Outcome::NotReady;
    if (photo.streamsFailed)
        return Outcome::Failed;
    if (!photo.awaitingStreams && photo.plan.attempts.isEmpty())
        askStreams(photo);
    return photo.streamsFailed ? std::optional(Outcome::Failed) : std::nullopt;
}

void PhotoSaver::askStreams(Photo &photo)
{
    ApiListing *api = m_job.site.videoApi();
    if (!api || photo.secret.isEmpty() || photo.origin.isEmpty()) {
        qCDebug(jobLog).noquote() << "video" << photo.plan.name
                                  << ": no stream may be asked for (no key, secret or host)";
        photo.streamsFailed = true;
        return;
    }
    photo.awaitingStreams = true;
    api->videoStreams(
        QString::number(photo.id), photo.secret, photo.origin,
        [saver = QPointer(this), number = photo.number](std::optional<QList<VideoStream>> streams) {
            if (saver)
                saver->streamsTold(number, streams);
        });
}

void PhotoSaver::streamsTold(quint64 number, const std::optional<QList<VideoStream>> &streams)
{
    const auto photo =
        std::find_if(m_inFlight.begin(), m_inFlight.end(),
                     [number](const Photo &photo) { return photo.number == number; });
    if (m_ended || photo == m_inFlight.end())
        return;
    photo->awaitingStreams = false;
    const bool renewal = std::exchange(photo->renewing, false);
    if (streams && streams->isEmpty() && !renewal) {
        photo->notReady = true;
    } else {
        for (const VideoStream &stream : streams.value_or(QList<VideoStream>())) {
            if (photo->triedTypes.contains(stream.type))
                continue;
            const QString fileName = videoFileName(photo->plan.name, stream);
            photo->plan.attempts.append({stream.address, fileName, isUsableVideoName(fileName)});
            photo->streamTypes.append(stream.type);
        }
        photo->streamsFailed = photo->plan.attempts.isEmpty();
        qCDebug(jobLog).noquote() << "video" << photo->plan.name << ": streams"
                                  << photo->streamTypes.join(u',');
    }
    advanceSoon();
}

bool PhotoSaver::renewStreams(Photo &photo, const TransferResult &result)
{
    const bool expired =
        result.end == TransferEnd::Refused && (result.status == 403 || result.status == 410);
    const QString type = photo.streamTypes.value(photo.attempt);
    // Each stream signed anew once, and a bounded few in all whatever the site answers.
    if (!expired || photo.renewedTypes.contains(type) ||
        photo.renewedTypes.size() == MaxVideoStreams)
        return false;
    photo.renewing = true;
    photo.renewedTypes.append(type);
    photo.triedTypes += photo.streamTypes.mid(0, photo.attempt);
    photo.plan.attempts.clear();
    photo.streamTypes.clear();
    photo.attempt = 0;
    photo.waits = 0;
    return true;
}

} // namespace Shutterhoard
