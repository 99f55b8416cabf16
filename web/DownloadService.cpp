#include "DownloadService.h"

#include "BuildSettings.h"
#include "CurlSession.h"
#include "CurlTransfer.h"

#include <QFile>
#include <QUrl>

namespace Shutterhoard {

DownloadService::DownloadService(std::chrono::milliseconds stallTimeout)
    : m_session(std::make_unique<CurlSession>())
    , m_stallTimeout(stallTimeout)
{}

DownloadService::~DownloadService() = default;

void DownloadService::setCertificateAuthorityFile(const QString &pemFile)
{
    m_authorityFile = QFile::encodeName(pemFile);
}

QByteArray DownloadService::userAgent()
{
    return QByteArrayLiteral("Shutterhoard/" SHUTTERHOARD_VERSION);
}

TransferResult DownloadService::transfer(const QString &address, const QString &filePath,
                                         const ProgressHandler &onProgress,
                                         const TransferOptions &options)
{
    const QUrl url(address);
    if (!isTransferableUrl(url))
        return TransferResult{TransferEnd::SchemeRefused, 0, url.scheme(), std::nullopt, false};
    PartFile part(filePath);
    if (!part.open())
        return partFileResult(part);
    CurlTransfer transfer(*m_session, part, onProgress, options, m_stallTimeout, m_authorityFile);
    return transfer.run(url);
}

} // namespace Shutterhoard
