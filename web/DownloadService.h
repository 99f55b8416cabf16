#pragma once

#include "TransferOptions.h"
#include "TransferResult.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace Shutterhoard {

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

    explicit DownloadService(std::chrono::milliseconds stallTimeout = DefaultStallTimeout);
    ~DownloadService();
    Q_DISABLE_COPY_MOVE(DownloadService)

    TransferResult transfer(const QString &address, const QString &filePath,
                            const ProgressHandler &onProgress, const TransferOptions &options = {});
    // The same, with the body handed to onBody piece by piece instead of written to a file.
    TransferResult read(const QString &address, const BodyHandler &onBody,
                        const ProgressHandler &onProgress, const TransferOptions &options = {});

    // Servers are verified against the authorities in this PEM file instead of the system's.
    void setCertificateAuthorityFile(const QString &pemFile);

private:
    TransferResult run(const QString &address, const TransferOptions &options,
                       const std::function<TransferResult(const QUrl &)> &transfer);

    std::unique_ptr<CurlSession> m_session;
    std::chrono::milliseconds m_stallTimeout;
    QByteArray m_authorityFile;
};

} // namespace Shutterhoard
