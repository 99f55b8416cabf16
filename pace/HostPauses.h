#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace Shutterhoard {

// The hosts that asked to slow down, each paused until its wait is over: no new request goes
// to a paused host, whichever transfer met the answer.
class HostPauses final
{
public:
    // How long the host stays paused; nothing when it is not.
    std::optional<qint64> remainingMs(const QString &host) const;
    // Pauses the host for the duration; true when it was not paused already (the pause is then
    // for the user to hear of), false when a running pause is only drawn out.
    bool pause(const QString &host, std::chrono::milliseconds duration);

private:
    QHash<QString, QDeadlineTimer> m_until; // by host
};

} // namespace Shutterhoard
