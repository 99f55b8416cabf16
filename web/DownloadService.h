#pragma once

#include "DownloadStatus.h"
#include "PartFile.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace Shutterhoard {

// Called on the calling thread; setting cancel to true ends the transfer as a failure.
using ProgressHandler = std::function<void(const DownloadProgress &progress, bool &cancel)>;

struct TransferOptions
{
    qint64 maxBytes = -1; // a larger body fails the transfer; -1 is no limit
    FlushPolicy flush = FlushPolicy::WhenReplacing;
};

// Transfers one http or https address into one file, synchronously: the caller's thread keeps
// dispatching its events in a nested loop until the transfer has ended. The target is written
// only by a completed transfer, in one step; every other outcome leaves no file behind.
class DownloadService final
{
public:
    static constexpr std::chrono::milliseconds DefaultStallTimeout{30000};
    static constexpr std::chrono::milliseconds TickInterval{100};

    explicit DownloadService(QNetworkAccessManager &manager,
                             std::chrono::milliseconds stallTimeout = DefaultStallTimeout);
    Q_DISABLE_COPY_MOVE(DownloadService)

    bool transfer(const QString &address, const QString &filePath,
                  const ProgressHandler &onProgress, const TransferOptions &options = {});

    static QByteArray userAgent();

private:
    QNetworkAccessManager &m_manager;
    std::chrono::milliseconds m_stallTimeout;
};

} // namespace Shutterhoard
