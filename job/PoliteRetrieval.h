#pragma once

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

// The retrieval as the job uses it: a page or a photo that the site answers with "too many
// requests" (429) or "unavailable" (503) is asked for again at the same address after a wait,
// at most MaxWaits times: the answer's Retry-After (at most 300 s), otherwise 10 s doubled for
// each wait already made. The front end stays responsive meanwhile and Stop ends a wait at once.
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

    // Waits the seconds (as this retrieval counts them), telling the user why; the front
    // end stays responsive. False when Stop ended the wait or the program quits.
    bool waitOut(qint64 seconds, const QString &why);
    // Tells the user of a wait the caller makes itself.
    void announceWait(qint64 seconds, const QString &why);
    // Waits without a word; false as for waitOut.
    bool waitUnlessStopped(std::chrono::milliseconds duration);
    std::chrono::milliseconds second() const { return m_waitSecond; }

    static qint64 waitSeconds(const TransferResult &result, int waitsMade);
    // A "too many requests" (429) or "unavailable" (503) answer.
    static bool asksToSlowDown(const TransferResult &result);

private:
    bool askPolitely(const QString &shownAs, const std::function<bool()> &transfer);

    Retrieval &m_retrieval;
    JobView &m_view;
    const StopToken &m_stop;
    const std::chrono::milliseconds m_waitSecond;
};

} // namespace Shutterhoard
