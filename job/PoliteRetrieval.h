#pragma once

#include "TransferResult.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace Shutterhoard {

class JobWindow;
class Retrieval;

// The retrieval as the job uses it: a page or a photo that the site answers with "too many
// requests" (429) or "unavailable" (503) is asked for again at the same address after a wait,
// at most MaxWaits times: the answer's Retry-After (at most 300 s), otherwise 10 s doubled for
// each wait already made. The window stays responsive meanwhile and Stop ends a wait at once.
class PoliteRetrieval final
{
public:
    static constexpr int MaxWaits = 5;

    // waitSecond: how long a second of a wait lasts (shorter in tests).
    PoliteRetrieval(Retrieval &retrieval, JobWindow &window, std::chrono::milliseconds waitSecond);
    Q_DISABLE_COPY_MOVE(PoliteRetrieval)

    bool readPage(const QString &address, QStringList &lines);
    bool downloadFile(const QString &address, const QString &target);
    const TransferResult &lastResult() const;

    static qint64 waitSeconds(const TransferResult &result, int waitsMade);

private:
    bool askPolitely(const QString &address, const std::function<bool()> &transfer);
    bool waitUnlessStopped(std::chrono::milliseconds duration);

    Retrieval &m_retrieval;
    JobWindow &m_window;
    const std::chrono::milliseconds m_waitSecond;
};

} // namespace Shutterhoard
