#pragma once

#include "JobView.h"
#include "ProgressView.h"

#include <QElapsedTimer>
#include <QString>

namespace Shutterhoard {

class StopToken;

// The transfer line: the photos ended of those the job saves, once known; the photos in flight
// when more than one, bytes received (of expected, when known) and the speed.
QString transferLine(qint64 received, qint64 expected, int transfers, qint64 bytesPerSecond,
                     qint64 photosEnded = 0, qint64 photoCount = -1);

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
    void showPhotos(qint64 ended, qint64 count) override;

    void transferStarted() override;
    void showTransferProgress(qint64 received, qint64 expected, int transfers) override;

private:
    MessageAnswer ask(const QString &question);
    void clearProgress();

    const Overwrite m_overwrite;
    const StopToken &m_stop;
    const bool m_progressShown; // standard error is a terminal
    bool m_progressOnScreen = false;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceTransferStart;
    qint64 m_lastReceived = 0;
    qint64 m_counted = 0; // bytes received since transfers began to run
    qint64 m_photosEnded = 0;
    qint64 m_photoCount = -1;
};

} // namespace Shutterhoard
