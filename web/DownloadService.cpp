#include "DownloadService.h"

#include "CurlEasy.h"
#include "CurlSession.h"
#include "CurlTransfer.h"
#include "WebLog.h"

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

TransferResult DownloadService::transfer(const QString &address, const QString &filePath,
                                         const ProgressHandler &onProgress,
                                         const TransferOptions &options)
{
    const QUrl url(address);
    if (!isTransferableUrl(url)) {
        qCDebug(webLog).noquote() << "not transferred, no web address:"
                                  << loggedAddress(url, options.privateQuery);
        return TransferResult{TransferEnd::SchemeRefused, 0, url.scheme(), std::nullopt, false};
    }
    PartFile part(filePath);
    if (!part.open()) {
        const TransferResult result = partFileResult(part);
        qCDebug(webLog).noquote() << "not transferred" << loggedAddress(url, options.privateQuery)
                                  << "->" << describe(result);
        return result;
    }
    CurlTransfer transfer(*m_session, part, onProgress, options, m_stallTimeout, m_authorityFile);
    const TransferResult result = transfer.run(url);
    qCDebug(webLog).noquote() << "transfer" << loggedAddress(url, options.privateQuery) << "->"
                              << describe(result);
    return result;
}

} // namespace Shutterhoard
