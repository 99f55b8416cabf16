#include "Retrieval.h"

#include "PageText.h"
#include "ProgressView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <limits>

namespace Shutterhoard {

namespace {

constexpr qint64 BarLimit = std::numeric_limits<int>::max();

// The bar takes ints: larger amounts are scaled alike so the bar keeps its proportion.
std::pair<int, int> barValues(qint64 position, qint64 maximum)
{
    if (maximum < 0)
        maximum = 0;
    position = qBound<qint64>(0, position, std::numeric_limits<qint64>::max());
    const qint64 largest = qMax(position, maximum);
    const qint64 divisor = largest > BarLimit ? largest / BarLimit + 1 : 1;
    return {int(position / divisor), int(maximum / divisor)};
}

} // namespace

Retrieval::Retrieval(DownloadService &service, ProgressView &view)
    : m_service(service)
    , m_view(view)
{}

bool Retrieval::DownloadFile(const QString &address, const QString &fileName)
{
    TransferOptions photo;
    photo.photo = true;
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
                DownloadFileProgress(progress, cancel);
            },
            options);
    } catch (const std::exception &error) {
        // The job's answer stays a plain false; the reason is kept, not swallowed.
        m_lastResult = TransferResult{TransferEnd::NetworkError, 0, QString::fromUtf8(error.what()),
                                      std::nullopt, false};
    }
    return m_lastResult.ok();
}

void Retrieval::DownloadFileProgress(const DownloadProgress &progress, bool &cancel)
{
    const auto [position, maximum] = barValues(progress.progress, progress.progressMax);
    m_view.setProgressMaximum(maximum);
    m_view.setProgressPosition(position);
    if (progress.statusCode == TURLDownloadStatus::dsRedirecting)
        cancel = true;
    if (!m_view.isStopEnabled())
        cancel = true;
}

bool Retrieval::ReadPageLines(const QString &address, QStringList &lines)
{
    return transferToScratch(address, false, [&](const QString &pageFile) {
        // A page at the size limit takes a while to decode: the window answers meanwhile, and
        // Stop ends the read as it ends a transfer.
        std::optional<QStringList> read = loadPageFile(pageFile, [this] {
            QCoreApplication::processEvents();
            return m_view.isStopEnabled();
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
    const QString scratch = MakeTempFileName(QString());
    const auto removeScratch = qScopeGuard([&scratch] {
        if (!scratch.isEmpty())
            QFile::remove(scratch);
    });
    TransferOptions options{MaxPageBytes, FlushPolicy::Never};
    options.privateQuery = privateQuery;
    return transfer(address, scratch, options) && read(scratch);
}

QString MakeTempFileName(const QString &prefix)
{
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + prefix +
                        QStringLiteral("shutterhoard-XXXXXX.tmp"));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

} // namespace Shutterhoard
