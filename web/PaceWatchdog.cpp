/*
 * Times one request with three clocks: since it was sent, since data last came and since the pace
 * mark. The start, sent and body calls set them in that order; check reads them, stall first.
 */
#include "PaceWatchdog.h"

namespace Shutterhoard {

PaceWatchdog::PaceWatchdog(std::chrono::milliseconds stallTimeout, qint64 minBytesPerSecond)
    : m_stallMs(stallTimeout.count())
    , m_minBytesPerSecond(minBytesPerSecond)
{
    m_sinceLastData.start();
}

void PaceWatchdog::requestStarted()
{
    m_sinceRequest.start();
    // No pace is judged until bodyStarted sets a new mark.
    m_sincePaceMark.invalidate();
    m_sent = false;
}

void PaceWatchdog::requestSent()
{
    m_sent = true;
    m_sinceRequest.start();
    m_sinceLastData.start();
}

void PaceWatchdog::bodyStarted(qint64 received)
{
    m_sincePaceMark.start();
    m_paceMark = received;
}

std::optional<PaceWatchdog::Failure> PaceWatchdog::check(bool headEnded, qint64 received)
{
    if (!m_sent)
        return std::nullopt; // the connection's own time is bounded by libcurl
    if (m_sinceLastData.hasExpired(m_stallMs))
        return Failure{Verdict::Stalled, QString()};
    // Bytes that keep coming do not make a head that never ends an answer.
    if (!headEnded && m_sinceRequest.hasExpired(m_stallMs))
        return Failure{Verdict::TooSlow, QStringLiteral("the head did not end")};
    if (m_minBytesPerSecond > 0 && m_sincePaceMark.isValid() &&
        m_sincePaceMark.hasExpired(2 * m_stallMs)) {
        // With 1000 bytes per second and a 30000 ms stall time, a window needs 60000 bytes.
        if (received - m_paceMark < m_minBytesPerSecond * 2 * m_stallMs / 1000)
            return Failure{Verdict::TooSlow, QStringLiteral("the body crawls")};
        // Each window counts afresh, so an early burst cannot hide a later crawl.
        bodyStarted(received);
    }
    return std::nullopt;
}

} // namespace Shutterhoard
