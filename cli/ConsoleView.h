#pragma once

#include "JobView.h"
#include "ProgressView.h"

#include <QElapsedTimer>
#include <QString>

namespace Shutterhoard {

class StopToken;

// The transfer line: bytes received (of expected, when known) and the speed so far.
QString transferLine(qint64 received, qint64 expected, qint64 elapsedMs);

// The job on a terminal: the log on standard output, messages and a transfer line on standard
// error, the overwrite question asked on the terminal.
class ConsoleView final : public JobView, public ProgressView
{
public:
    enum class Overwrite {
        Always, // --overwrite
        Never,  // --no-overwrite: an existing photo is kept without a question
        Ask,    // neither: asked on a terminal, kept without one
    };

    // A requested stop (a signal) answers a question on screen with Cancel.
    ConsoleView(Overwrite overwrite, const StopToken &stop);
    Q_DISABLE_COPY_MOVE(ConsoleView)

    void jobStarted() override {}
    void jobEnded() override;
    void addLog(const QString &text) override;
    MessageAnswer showMessage(const QString &text, MessageKind kind) override;

    void transferStarted() override;
    void showTransferProgress(qint64 received, qint64 expected) override;

private:
    MessageAnswer ask(const QString &question);
    void clearProgress();

    const Overwrite m_overwrite;
    const StopToken &m_stop;
    const bool m_progressShown; // standard error is a terminal
    bool m_progressOnScreen = false;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceTransferStart;
};

} // namespace Shutterhoard
