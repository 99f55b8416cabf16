#pragma once

#include "PendingTransfer.h"
#include "TransferOptions.h"
#include "TransferResult.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace Shutterhoard {

class CurlSession;

// Transfers http and https addresses into files or to a reader, in the caller's event loop:
// begun and left to run beside others, each ending with its own signal. An answer's head must
// arrive whole within the stall time, and any stretch of the stall time without data fails it. The
// target is written only by a completed transfer, in one step; every other outcome leaves no file
// behind. Connections stay open between transfers; proxies come from the usual environment
// variables.
class DownloadService final
{
public:
    static constexpr std::chrono::milliseconds DefaultStallTimeout{30000};

    explicit DownloadService(std::chrono::milliseconds stallTimeout = DefaultStallTimeout);
    ~DownloadService();
    Q_DISABLE_COPY_MOVE(DownloadService)

    // Begins a transfer into the file; the result may be there at once (a refused address, a
    // part file that cannot be made).
    std::unique_ptr<PendingTransfer> begin(const QString &address, const QString &filePath,
                                           const ProgressHandler &onProgress,
                                           const TransferOptions &options = {});
    // The same, with the body handed to onBody piece by piece instead of written to a file.
    std::unique_ptr<PendingTransfer> beginRead(const QString &address, const BodyHandler &onBody,
                                               const ProgressHandler &onProgress,
                                               const TransferOptions &options = {});

    // Servers are verified against the authorities in this PEM file instead of the system's.
    void setCertificateAuthorityFile(const QString &pemFile);

private:
    std::unique_ptr<PendingTransfer> start(const QString &address, const TransferOptions &options,
                                           std::unique_ptr<PartFile> file, BodyHandler onBody,
                                           const ProgressHandler &onProgress);

    std::unique_ptr<CurlSession> m_session;
    std::chrono::milliseconds m_stallTimeout;
    QByteArray m_authorityFile;
};

} // namespace Shutterhoard
