#pragma once

#include "JobView.h"
#include "ProgressView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

namespace Shutterhoard {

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

    explicit ConsoleView(Overwrite overwrite);
    Q_DISABLE_COPY_MOVE(ConsoleView)

    void jobStarted() override;
    void jobEnded() override;
    void addLog(const QString &text) override;
    void showMessage(const QString &text) override;
    void ask(const QString &question, std::function<void(MessageAnswer)> answer) override;
    void showPhotos(qint64 ended, qint64 count) override;

    void transferStarted() override;
    void showTransferProgress(qint64 received, qint64 expected, int transfers) override;

private:
    void prompt();
    void readInput();
    // The lines typed so far, each an answer or asked again, until the question has its answer.
    void takeAnswers();
    void answerWith(MessageAnswer answer);
    void clearProgress();

    const Overwrite m_overwrite;
    QString m_prompt; // of the question on the terminal
    std::function<void(MessageAnswer)> m_answer;
    std::unique_ptr<QSocketNotifier> m_input; // while a question waits for its answer
    QByteArray m_typed;         // read off the terminal and not yet taken: answers typed ahead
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
