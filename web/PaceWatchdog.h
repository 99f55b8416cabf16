#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <optional>

namespace Shutterhoard {

// Watches one request's pace from the moment it is sent: nothing for the stall time, a head
// that does not end within it, or (when a pace is asked) a body that keeps less than it over
// twice the stall time. A request still waiting for its connection is no stalled one.
class PaceWatchdog final
{
public:
    enum class Verdict { Stalled, TooSlow };
    struct Failure
    {
        Verdict verdict;
        QString detail;
    };

    PaceWatchdog(std::chrono::milliseconds stallTimeout, qint64 minBytesPerSecond);

    void requestStarted();
    void requestSent();
    bool isSent() const { return m_sent; }
    qint64 stallMs() const { return m_stallMs; }
    void dataArrived() { m_sinceLastData.restart(); }
    void bodyStarted(qint64 received);
    // Called on each tick: the failure once one is due.
    std::optional<Failure> check(bool headEnded, qint64 received);
    qint64 sinceRequestMs() const { return m_sinceRequest.elapsed(); }

private:
    const qint64 m_stallMs;
    const qint64 m_minBytesPerSecond;
    QElapsedTimer m_sinceLastData;
    QElapsedTimer m_sinceRequest;
    QElapsedTimer m_sincePaceMark;
    qint64 m_paceMark = 0;
    bool m_sent = false;
};

} // namespace Shutterhoard
