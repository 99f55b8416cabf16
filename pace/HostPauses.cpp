/*
 * Keeps one deadline for each host; a running one is only ever moved later, and an expired one
 * counts as no pause.
 */
#include "HostPauses.h"

namespace Shutterhoard {

std::optional<qint64> HostPauses::remainingMs(const QString &host) const
{
    const auto until = m_until.constFind(host);
    if (until == m_until.cend() || until->hasExpired())
        return std::nullopt;
    return until->remainingTime();
}

bool HostPauses::pause(const QString &host, std::chrono::milliseconds duration)
{
    const QDeadlineTimer end(duration, Qt::PreciseTimer);
    QDeadlineTimer &until = m_until[host]; // a new one has expired
    const bool running = !until.hasExpired();
    // With 5 seconds left, a pause of 2 changes nothing and one of 10 replaces it.
    if (!running || until.remainingTime() < end.remainingTime())
        until = end;
    return !running;
}

} // namespace Shutterhoard
