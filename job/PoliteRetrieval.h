#pragma once

#include "HostPauses.h"
#include "TransferResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace Shutterhoard {

class JobView;
class PendingTransfer;
class Retrieval;
class StopToken;
struct RedirectRule;

// The retrieval as the job uses it, with the one slow-down policy of the job: a host that
// answers "too many requests" (429), "unavailable" (503) or, for the API, a busy code is paused
// for the answer's Retry-After (at most 300 s), otherwise 10 s doubled for each wait already
// made; the pause holds for every request to that host, page, answer or photo, and is told
// once however many requests met it. A page or an answer is asked for again after its pause,
// at most MaxWaits times; photos wait for their host in the saver. Stop ends a wait at once.
class PoliteRetrieval final
{
public:
    static constexpr int MaxWaits = 5;

    // waitSecond: how long a second of a wait lasts (shorter in tests).
    PoliteRetrieval(Retrieval &retrieval, JobView &view, const StopToken &stop,
                    std::chrono::milliseconds waitSecond);
    Q_DISABLE_COPY_MOVE(PoliteRetrieval)

    void startJob();
    bool readPage(const QString &address, QStringList &lines);
    bool readPage(const QString &address, QStringList &lines, const RedirectRule &redirects);
    std::unique_ptr<PendingTransfer> beginPhoto(const QString &address, const QString &target);
    // An API's answer; its address holds the key, so the log names it as shownAs instead.
    bool readAnswer(const QString &address, const QString &key, QByteArray &bytes,
                    const QString &shownAs);
    const TransferResult &lastResult() const;
    bool stopRequested() const;
    const StopToken &stopToken() const { return m_stop; }

    // Pauses the address's host after it asked to slow down (waitsMade for this request before),
    // telling the user why unless the host is paused already.
    void slowDown(const QString &address, std::optional<qint64> retryAfterSeconds, int waitsMade,
                  const QString &why);
    bool isPaused(const QString &address) const { return m_pauses.isPaused(address); }
    std::optional<qint64> soonestPauseEndMs() const { return m_pauses.soonestEndMs(); }
    // Waits without a word until the address's host may be asked again; false when Stop ended
    // the wait or the program quits.
    bool waitForHost(const QString &address);
    // Waits without a word; false as for waitForHost.
    bool waitUnlessStopped(std::chrono::milliseconds duration);
    std::chrono::milliseconds second() const { return m_waitSecond; }

    // A "too many requests" (429) or "unavailable" (503) answer.
    static bool asksToSlowDown(const TransferResult &result);

private:
    bool askPolitely(const QString &address, const QString &shownAs,
                     const std::function<bool()> &transfer);

    Retrieval &m_retrieval;
    JobView &m_view;
    const StopToken &m_stop;
    const std::chrono::milliseconds m_waitSecond;
    HostPauses m_pauses;
};

} // namespace Shutterhoard
