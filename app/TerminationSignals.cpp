/*
 * Carries SIGTERM, SIGINT and SIGHUP out of the asynchronous handler and into the event loop. The
 * constructor opens a socket pair, watches its read end and only then installs the handlers; from
 * there one byte travels per signal, and readSignal emits received for each. The pair is shared by
 * the whole process, so only one object may live at a time.
 */
#include "TerminationSignals.h"

#include "JobLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace Shutterhoard {

#ifdef Q_OS_UNIX
namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace
#endif

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        qCWarning(jobLog).noquote()
            << "signals will not stop the job: no socket pair:" << std::strerror(errno);
        return;
    }
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK); // a burst of signals never blocks the handler
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled) {
        if (::sigaction(signal, &action, nullptr) != 0)
            qCWarning(jobLog).noquote()
                << "signal" << signal << "will not stop the job:" << std::strerror(errno);
    }
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    // No notifier means the socket pair failed, so no handler was installed.
    if (!m_notifier)
        return;
    // Default actions come back before the descriptors close; otherwise a late signal would write
    // to a closed or reused descriptor.
    for (const int signal : Handled)
        std::signal(signal, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
#endif
}

void TerminationSignals::readSignal()
{
#ifdef Q_OS_UNIX
    // More than 16 waiting bytes keep the socket readable, so the notifier fires again.
    unsigned char bytes[16];
    const ssize_t read = ::read(signalPipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < read; ++i)
        emit received(bytes[i]);
#endif
}

} // namespace Shutterhoard
