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
    return run(address, options, [&](const QUrl &url) {
        PartFile part(filePath);
        if (!part.open())
            return partFileResult(part);
        return CurlTransfer(*m_session, {&part, nullptr}, onProgress, options, m_stallTimeout,
                            m_authorityFile)
            .run(url);
    });
}

TransferResult DownloadService::read(const QString &address, const BodyHandler &onBody,
                                     const ProgressHandler &onProgress,
                                     const TransferOptions &options)
{
    return run(address, options, [&](const QUrl &url) {
        return CurlTransfer(*m_session, {nullptr, &onBody}, onProgress, options, m_stallTimeout,
                            m_authorityFile)
            .run(url);
    });
}

TransferResult DownloadService::run(const QString &address, const TransferOptions &options,
                                    const std::function<TransferResult(const QUrl &)> &transfer)
{
    const QUrl url(address);
    TransferResult result{TransferEnd::SchemeRefused, 0, url.scheme(), std::nullopt, false};
    if (isTransferableUrl(url))
        result = transfer(url);
    qCDebug(webLog).noquote() << "transfer" << loggedAddress(url, options.privateQuery) << "->"
                              << describe(result);
    return result;
}

} // namespace Shutterhoard
