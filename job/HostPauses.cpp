/*
 * Keeps one deadline per host, so a pause set through one address holds for the others on that
 * host. An expired deadline stays in the map and counts as no pause.
 */
#include "HostPauses.h"

#include <QUrl>

namespace Shutterhoard {

bool HostPauses::isPaused(const QString &address) const
{
    const auto until = m_until.constFind(QUrl(address).host());
    return until != m_until.cend() && !until->hasExpired();
}

std::optional<qint64> HostPauses::remainingMs(const QString &address) const
{
    const auto until = m_until.constFind(QUrl(address).host());
    if (until == m_until.cend() || until->hasExpired())
        return std::nullopt;
    return until->remainingTime();
}

bool HostPauses::pause(const QString &address, std::chrono::milliseconds duration)
{
    const QDeadlineTimer end(duration, Qt::PreciseTimer);
    QDeadlineTimer &until = m_until[QUrl(address).host()]; // a new one has expired
    const bool running = !until.hasExpired();
    // A running pause is never shortened: with 30 s left, a new 10 s changes nothing, a new 60 s
    // takes over.
    if (!running || until.remainingTime() < end.remainingTime())
        until = end;
    // True only when this call began the pause; lengthening a running one gives false.
    return !running;
}

std::optional<qint64> HostPauses::soonestEndMs() const
{
    std::optional<qint64> soonest;
    for (const QDeadlineTimer &until : m_until) {
        if (!until.hasExpired())
            soonest = qMin(soonest.value_or(until.remainingTime()), until.remainingTime());
    }
    return soonest;
}

} // namespace Shutterhoard
