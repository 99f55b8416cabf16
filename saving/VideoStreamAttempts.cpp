#include "VideoStreamAttempts.h"

#include "ApiListing.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "SiteSession.h"
#include "TransferResult.h"
#include "VideoStreams.h"

#include <QPointer>

namespace Shutterhoard {

VideoStreamAttempts::VideoStreamAttempts(quint64 id, const ListedPhoto &video, SiteSession &site,
                                         std::function<void()> told)
    : AttemptSource({loggedName(video.name), {}}) // its sizes are stills, never saved in its place
    , m_site(site)
    , m_told(std::move(told))
    , m_id(id)
    , m_secret(videoSecret(video))
    , m_origin(video.sizes.isEmpty() ? QString() : originOf(video.sizes.first()))
{}

AttemptSource::Readiness VideoStreamAttempts::readiness()
{
    if (m_notReady)
        return Readiness::NotReady;
    if (!m_failed && !m_awaiting && m_plan.attempts.isEmpty())
        askStreams();
    if (m_failed)
        return Readiness::Failed;
    return m_plan.attempts.isEmpty() ? Readiness::Awaited : Readiness::Ready;
}

QString VideoStreamAttempts::downloadingLine() const
{
    return JobTexts::downloadingVideo(name());
}

void VideoStreamAttempts::askStreams()
{
    ApiListing *api = m_site.videoApi();
    if (!api || m_secret.isEmpty() || m_origin.isEmpty()) {
        qCDebug(jobLog).noquote() << "video" << name()
                                  << ": no stream may be asked for (no key, secret or host)";
        m_failed = true;
        return;
    }
    m_awaiting = true;
    api->videoStreams(QString::number(m_id), m_secret, m_origin,
                      [source = QPointer(this)](std::optional<QList<VideoStream>> streams) {
                          if (source)
                              source->streamsTold(streams);
                      });
}

void VideoStreamAttempts::streamsTold(const std::optional<QList<VideoStream>> &streams)
{
    m_awaiting = false;
    const bool renewal = std::exchange(m_renewing, false);
    if (streams && streams->isEmpty() && !renewal) {
        m_notReady = true;
    } else {
        for (const VideoStream &stream : streams.value_or(QList<VideoStream>())) {
            if (m_triedTypes.contains(stream.type))
                continue;
            const QString fileName = videoFileName(name(), stream);
            m_plan.attempts.append({stream.address, fileName, isUsableVideoName(fileName)});
            m_types.append(stream.type);
        }
        m_failed = m_plan.attempts.isEmpty();
        qCDebug(jobLog).noquote() << "video" << name() << ": streams" << m_types.join(u',');
    }
    m_told();
}

bool VideoStreamAttempts::renewAfter(qsizetype attempt, const TransferResult &result)
{
    const bool expired =
        result.end == TransferEnd::Refused && (result.status == 403 || result.status == 410);
    const QString type = m_types.value(attempt);
    // Each stream signed anew once, and a bounded few in all whatever the site answers.
    if (!expired || m_renewedTypes.contains(type) || m_renewedTypes.size() == MaxVideoStreams)
        return false;
    m_renewing = true;
    m_renewedTypes.append(type);
    m_triedTypes += m_types.mid(0, attempt);
    m_plan.attempts.clear();
    m_types.clear();
    return true;
}

} // namespace Shutterhoard
