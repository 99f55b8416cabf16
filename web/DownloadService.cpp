#include "DownloadService.h"

#include "CurlEasy.h"
#include "CurlSession.h"
#include "CurlTransfer.h"
#include "PartFile.h"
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

std::unique_ptr<PendingTransfer> DownloadService::begin(const QString &address,
                                                        const QString &filePath,
                                                        const ProgressHandler &onProgress,
                                                        const TransferOptions &options)
{
    auto file = std::make_unique<PartFile>(filePath);
    return start(address, options, std::move(file), {}, onProgress);
}

std::unique_ptr<PendingTransfer> DownloadService::beginRead(const QString &address,
                                                            const BodyHandler &onBody,
                                                            const ProgressHandler &onProgress,
                                                            const TransferOptions &options)
{
    return start(address, options, nullptr, onBody, onProgress);
}

std::unique_ptr<PendingTransfer> DownloadService::start(const QString &address,
                                                        const TransferOptions &options,
                                                        std::unique_ptr<PartFile> file,
                                                        BodyHandler onBody,
                                                        const ProgressHandler &onProgress)
{
    const QUrl url(address);
    const QString shownAs = loggedAddress(url, options.secrets);
    if (!isTransferableUrl(url))
        return std::make_unique<PendingTransfer>(
            TransferResult{
                TransferEnd::SchemeRefused, 0, url.scheme(), std::nullopt, false, url, {}},
            shownAs);
    if (file && !file->open())
        return std::make_unique<PendingTransfer>(partFileResult(*file), shownAs);
    PartFile *target = file.get();
    auto transfer =
        std::make_unique<CurlTransfer>(*m_session, BodyTarget{target, std::move(onBody)},
                                       onProgress, options, m_stallTimeout, m_authorityFile);
    CurlTransfer *started = transfer.get();
    auto pending = std::make_unique<PendingTransfer>(std::move(file), std::move(transfer), shownAs);
    started->start(url);
    return pending;
}

} // namespace Shutterhoard
