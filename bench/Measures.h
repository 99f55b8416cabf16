#pragma once

#include <QByteArray>
#include <QFile>

#include <ctime>

namespace Shutterhoard::Bench {

// The process's peak resident memory in MiB. Read from VmHWM, not getrusage: a child keeps the
// peak of the process it was forked from across exec, so a large parent would show instead.
inline double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The process's CPU time so far, in seconds.
inline double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace Shutterhoard::Bench
