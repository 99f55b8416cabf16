#include "Retrieval.h"

#include "PageText.h"
#include "ProgressView.h"
#include "StopToken.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace Shutterhoard {

Retrieval::Retrieval(DownloadService &service, ProgressView &view, const StopToken &stop)
    : m_service(service)
    , m_view(view)
    , m_stop(stop)
{}

bool Retrieval::downloadPhoto(const QString &address, const QString &fileName)
{
    TransferOptions photo;
    photo.acceptCompressed = false; // a decoded body would have no bound
    photo.imageOnly = true;
    photo.minBytesPerSecond = MinPhotoBytesPerSecond;
    photo.keepFileTime = true;
    return transfer(address, fileName, photo);
}

bool Retrieval::transfer(const QString &address, const QString &fileName,
                         const TransferOptions &options)
{
    try {
        m_lastResult = m_service.transfer(
            address, fileName,
            [this](const DownloadProgress &progress, bool &cancel) {
                reportProgress(progress, cancel);
            },
            options);
    } catch (const std::exception &error) {
        // The job's answer stays a plain false; the reason is kept, not swallowed.
        m_lastResult = TransferResult{TransferEnd::NetworkError, 0, QString::fromUtf8(error.what()),
                                      std::nullopt, false};
    }
    return m_lastResult.ok();
}

void Retrieval::reportProgress(const DownloadProgress &progress, bool &cancel)
{
    if (progress.stage == TransferStage::Starting)
        m_view.transferStarted();
    m_view.showTransferProgress(progress.received, progress.expected);
    if (progress.stage == TransferStage::Redirecting || m_stop.isRequested())
        cancel = true;
}

bool Retrieval::readPageLines(const QString &address, QStringList &lines)
{
    return transferToScratch(address, false, [&](const QString &pageFile) {
        // A page at the size limit takes a while to decode: the window answers meanwhile, and
        // Stop ends the read as it ends a transfer.
        std::optional<QStringList> read = loadPageFile(pageFile, [this] {
            QCoreApplication::processEvents();
            return !m_stop.isRequested();
        });
        if (!read) {
            m_lastResult = TransferResult{TransferEnd::Cancelled, m_lastResult.status,
                                          QStringLiteral("stopped while the page was read"),
                                          std::nullopt, false};
            return false;
        }
        lines = std::move(*read);
        return true;
    });
}

bool Retrieval::readAnswer(const QString &address, QByteArray &bytes)
{
    return transferToScratch(address, true, [&](const QString &answerFile) {
        QFile file(answerFile);
        if (!file.open(QIODevice::ReadOnly)) {
            m_lastResult = TransferResult{TransferEnd::WriteFailed, m_lastResult.status,
                                          file.errorString(), std::nullopt, false};
            return false;
        }
        bytes = file.readAll();
        return true;
    });
}

// The scratch file is no photo: no flush, a hostile page cannot fill the disk, and it is gone
// again once read, whatever the read answers.
bool Retrieval::transferToScratch(const QString &address, bool privateQuery,
                                  const std::function<bool(const QString &)> &read)
{
    const QString scratch = makeTempFileName(QString());
    const auto removeScratch = qScopeGuard([&scratch] {
        if (!scratch.isEmpty())
            QFile::remove(scratch);
    });
    TransferOptions options{MaxPageBytes, FlushPolicy::Never};
    options.privateQuery = privateQuery;
    return transfer(address, scratch, options) && read(scratch);
}

QString makeTempFileName(const QString &prefix)
{
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + prefix +
                        QStringLiteral("shutterhoard-XXXXXX.tmp"));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

} // namespace Shutterhoard
