#include "PoliteRetrieval.h"

#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PendingTransfer.h"
#include "Retrieval.h"
#include "StopToken.h"

#include <QEventLoop>
#include <QTimer>

namespace Shutterhoard {

namespace {

constexpr qint64 MaxRetryAfterSeconds = 300;
constexpr qint64 FirstWaitSeconds = 10;

} // namespace

PoliteRetrieval::PoliteRetrieval(Retrieval &retrieval, JobView &view, const StopToken &stop,
                                 std::chrono::milliseconds waitSecond)
    : m_retrieval(retrieval)
    , m_view(view)
    , m_stop(stop)
    , m_waitSecond(waitSecond)
{}

void PoliteRetrieval::startJob()
{
    m_retrieval.startJob();
    m_pauses.clear();
}

bool PoliteRetrieval::readPage(const QString &address, QStringList &lines)
{
    return readPage(address, lines, RedirectRule{});
}

bool PoliteRetrieval::readPage(const QString &address, QStringList &lines,
                               const RedirectRule &redirects)
{
    return askPolitely(address, address,
                       [&] { return m_retrieval.readPageLines(address, lines, redirects); });
}

std::unique_ptr<PendingTransfer> PoliteRetrieval::beginPhoto(const QString &address,
                                                             const QString &target)
{
    return m_retrieval.beginPhoto(address, target);
}

bool PoliteRetrieval::asksToSlowDown(const TransferResult &result)
{
    return result.end == TransferEnd::Refused && (result.status == 429 || result.status == 503);
}

bool PoliteRetrieval::readAnswer(const QString &address, const QString &key, QByteArray &bytes,
                                 const QString &shownAs)
{
    return askPolitely(address, shownAs,
                       [&] { return m_retrieval.readAnswer(address, key, bytes); });
}

const TransferResult &PoliteRetrieval::lastResult() const
{
    return m_retrieval.lastResult();
}

bool PoliteRetrieval::stopRequested() const
{
    return m_stop.isRequested();
}

void PoliteRetrieval::slowDown(const QString &address, std::optional<qint64> retryAfterSeconds,
                               int waitsMade, const QString &why)
{
    const qint64 seconds = retryAfterSeconds
                               ? qBound<qint64>(0, *retryAfterSeconds, MaxRetryAfterSeconds)
                               : FirstWaitSeconds << qBound(0, waitsMade, MaxWaits);
    if (!m_pauses.pause(address, seconds * m_waitSecond))
        return; // the host is paused already: that pause was told
    qCDebug(jobLog).noquote() << "wait" << seconds << "s before asking again for" << why;
    m_view.addLog(JobTexts::waiting(seconds));
}

bool PoliteRetrieval::askPolitely(const QString &address, const QString &shownAs,
                                  const std::function<bool()> &transfer)
{
    for (int waits = 0;; ++waits) {
        if (!waitForHost(address))
            return false;
        if (transfer())
            return true;
        const TransferResult &result = lastResult();
        if (!asksToSlowDown(result) || waits == MaxWaits || stopRequested())
            return false;
        slowDown(address, result.retryAfterSeconds, waits,
                 shownAs + QStringLiteral(" (") + describe(result) + u')');
    }
}

bool PoliteRetrieval::waitForHost(const QString &address)
{
    const std::optional<qint64> remaining = m_pauses.remainingMs(address);
    return !remaining || waitUnlessStopped(std::chrono::milliseconds(*remaining + 1));
}

bool PoliteRetrieval::waitUnlessStopped(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait early
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_stop, &StopToken::stopRequested, &loop, &QEventLoop::quit);
    if (m_stop.isRequested())
        return false;
    deadline.start(duration);
    loop.exec();
    // A loop left before its deadline without Stop means the program is quitting.
    return !m_stop.isRequested() && !deadline.isActive();
}

} // namespace Shutterhoard
