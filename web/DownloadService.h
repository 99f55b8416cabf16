#pragma once

#include "TransferProgress.h"
#include "PartFile.h"
#include "TransferResult.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace Shutterhoard {

// Called on the calling thread; setting cancel to true ends the transfer as a failure.
using ProgressHandler = std::function<void(const DownloadProgress &progress, bool &cancel)>;

struct TransferOptions
{
    qint64 maxBytes = -1; // a larger body fails the transfer; -1 is no limit
    FlushPolicy flush = FlushPolicy::WhenReplacing;
    // A photo: only a whole, uncompressed image file answered with 200 succeeds, and a body
    // that crawls fails.
    bool photo = false;
    // The query holds a key: the diagnostic log shows the address without it.
    bool privateQuery = false;
    // The file takes the time the host gives for it (Last-Modified), when that is a plausible one.
    bool keepFileTime = false;
};

class CurlSession;

// Transfers one http or https address into one file, synchronously: the caller's thread keeps
// dispatching its events in a nested loop until the transfer has ended. An answer's head must
// arrive whole within the stall time, and any stretch of the stall time without data fails it. The
// target is written only by a completed transfer, in one step; every other outcome leaves no file
// behind. Connections stay open between transfers; proxies come from the usual environment
// variables.
class DownloadService final
{
public:
    static constexpr std::chrono::milliseconds DefaultStallTimeout{30000};
    static constexpr std::chrono::milliseconds TickInterval{100};
    // A photo's body must keep this pace over every stretch of twice the stall time.
    static constexpr qint64 MinPhotoBytesPerSecond = 1024;

    explicit DownloadService(std::chrono::milliseconds stallTimeout = DefaultStallTimeout);
    ~DownloadService();
    Q_DISABLE_COPY_MOVE(DownloadService)

    TransferResult transfer(const QString &address, const QString &filePath,
                            const ProgressHandler &onProgress, const TransferOptions &options = {});

    // Servers are verified against the authorities in this PEM file instead of the system's.
    void setCertificateAuthorityFile(const QString &pemFile);

    static QByteArray userAgent();

private:
    std::unique_ptr<CurlSession> m_session;
    std::chrono::milliseconds m_stallTimeout;
    QByteArray m_authorityFile;
};

} // namespace Shutterhoard
