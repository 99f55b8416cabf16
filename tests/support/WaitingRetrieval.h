#pragma once

#include "DownloadService.h"
#include "PendingRead.h"
#include "PendingTransfer.h"
#include "Retrieval.h"

#include <QEventLoop>

#include <memory>

namespace Shutterhoard::Testing {

// Runs an event loop of its own until the transfer has ended: the test's stand-in for a caller
// that goes on from the end's signal.
template <typename Pending> const TransferResult &waitFor(Pending &pending)
{
    if (!pending.isFinished()) {
        QEventLoop loop;
        QObject::connect(&pending, &Pending::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending.result();
}

inline TransferResult transfer(DownloadService &service, const QString &address,
                               const QString &filePath, const ProgressHandler &onProgress,
                               const TransferOptions &options = {})
{
    const std::unique_ptr<PendingTransfer> pending =
        PendingTransfer::intoFile(service, address, filePath, onProgress, options);
    return waitFor(*pending);
}

// The retrieval, each transfer waited for, as tests and the bench use it.
class WaitingRetrieval final
{
public:
    WaitingRetrieval(DownloadService &service, ProgressView &view)
        : m_retrieval(service, view)
    {}

    Retrieval &retrieval() { return m_retrieval; }
    const TransferResult &lastResult() const { return m_lastResult; }

    bool downloadPhoto(const QString &address, const QString &fileName)
    {
        const std::unique_ptr<PendingTransfer> pending = m_retrieval.beginPhoto(address, fileName);
        m_lastResult = waitFor(*pending);
        return m_lastResult.ok();
    }
    // On false the lines stay untouched.
    bool readPageLines(const QString &address, QStringList &lines,
                       const RedirectRule &redirects = {})
    {
        const std::unique_ptr<PendingRead> read = m_retrieval.beginPage(address, redirects);
        m_lastResult = waitFor(*read);
        if (read->ok())
            lines = read->takeLines();
        return read->ok();
    }
    // On false the bytes stay untouched.
    bool readAnswer(const QString &address, const QString &key, QByteArray &bytes)
    {
        const std::unique_ptr<PendingRead> read = m_retrieval.beginAnswer(address, {key});
        m_lastResult = waitFor(*read);
        if (read->ok())
            bytes = read->takeBytes();
        return read->ok();
    }

private:
    Retrieval m_retrieval;
    TransferResult m_lastResult;
};

} // namespace Shutterhoard::Testing
