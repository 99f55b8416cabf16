#pragma once

#include "TransferOptions.h"

#include <QString>

#include <chrono>
#include <memory>

namespace Shutterhoard {

class CurlSession;

// What the transfers of the program's life share: the session that keeps connections open
// between them, and the options every one of them reads (PendingTransfer begins them). An answer's
// head must arrive whole within the stall time, and any stretch of the stall time without data
// fails a transfer. Proxies come from the usual environment variables.
class DownloadService final
{
public:
    static constexpr std::chrono::milliseconds DefaultStallTimeout{30000};

    explicit DownloadService(std::chrono::milliseconds stallTimeout = DefaultStallTimeout);
    ~DownloadService();
    Q_DISABLE_COPY_MOVE(DownloadService)

    // Servers are verified against the authorities in this PEM file instead of the system's.
    void setCertificateAuthorityFile(const QString &pemFile);

    CurlSession &session() { return *m_session; }
    const ServiceOptions &options() const { return m_options; }

private:
    std::unique_ptr<CurlSession> m_session;
    ServiceOptions m_options;
};

} // namespace Shutterhoard
