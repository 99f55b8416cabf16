#pragma once

#include "AttemptSource.h"
#include "ListedPhoto.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace Shutterhoard {

class SiteSession;

// A video's attempts: its streams, best first, asked of the site right before it is fetched,
// and asked again when a signed address has expired, once for each stream.
class VideoStreamAttempts final : public QObject, public AttemptSource
{
    Q_OBJECT

public:
    // told: its streams have come (or the asking failed); not called once it is gone.
    VideoStreamAttempts(quint64 id, const ListedPhoto &video, SiteSession &site,
                        std::function<void()> told);
    Q_DISABLE_COPY_MOVE(VideoStreamAttempts)

    Readiness readiness() override;
    QString downloadingLine() const override;
    WholeFile wholeFile() const override { return WholeFile::Video; }
    // A signed address refused (403, 410) is asked for again.
    bool renewAfter(qsizetype attempt, const TransferResult &result) override;

private:
    void askStreams();
    void streamsTold(const std::optional<QList<VideoStream>> &streams);

    SiteSession &m_site;
    const std::function<void()> m_told;
    const quint64 m_id;
    const QString m_secret; // its getStreamInfo takes it
    const QString m_origin; // where its stills are: the only host its streams are taken from
    bool m_awaiting = false;
    bool m_failed = false;      // the site gave no stream that may be fetched
    bool m_notReady = false;    // the site has not finished it
    bool m_renewing = false;    // its streams are asked for again after a refusal
    QStringList m_types;        // of its attempts, one each
    QStringList m_renewedTypes; // streams whose address was asked for again, each once
    QStringList m_triedTypes;   // streams that failed and are not tried again
};

} // namespace Shutterhoard
