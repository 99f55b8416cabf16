#pragma once

#include <QObject>

class QSocketNotifier;

namespace Shutterhoard {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl-C, a closed terminal) into a Qt signal on
// the thread that made it, so the program can stop instead of dying mid-transfer. The handler
// only writes the signal's number to a pipe; everything else runs in the event loop.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

Q_SIGNALS:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Shutterhoard
