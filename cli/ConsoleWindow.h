#pragma once

#include "JobWindow.h"
#include "ProgressView.h"

#include <QElapsedTimer>
#include <QString>

namespace Shutterhoard {

// The job's window on a terminal: the log on standard output, messages and a progress line
// on standard error, the overwrite question asked on the terminal, Stop on a signal.
class ConsoleWindow final : public JobWindow, public ProgressView
{
public:
    enum class Overwrite {
        Always, // --overwrite
        Never,  // --no-overwrite: an existing photo is kept without a question
        Ask,    // neither: asked on a terminal, kept without one
    };

    ConsoleWindow(const QString &address, const QString &folder, bool onlyCurrentPage,
                  Overwrite overwrite);
    Q_DISABLE_COPY_MOVE(ConsoleWindow)

    // A signal asked the program to end: the job stops as at a press of Stop.
    void stop();

    QString urlText() const override { return m_address; }
    void setUrlText(const QString &text) override { m_address = text; }
    QString folderText() const override { return m_folder; }
    void setFolderText(const QString &text) override { m_folder = text; }
    bool isOnlyCurrentPageChosen() const override { return m_onlyCurrentPage; }
    bool isOverwriteTicked() const override { return m_overwrite == Overwrite::Always; }
    bool isStopEnabled() const override { return m_running && !m_stopped; }
    void clearLog() override {}
    void AddLog(const QString &text) override;
    void SetControlsEnabled(bool enabled) override;
    MessageAnswer showMessage(const QString &text, MessageKind kind) override;

    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;

private:
    MessageAnswer ask(const QString &question);
    void drawProgress(bool force);
    void clearProgress();

    QString m_address;
    QString m_folder;
    const bool m_onlyCurrentPage;
    const Overwrite m_overwrite;
    const bool m_progressShown; // standard error is a terminal
    bool m_running = false;
    bool m_stopped = false;
    int m_maximum = 0;
    int m_position = 0;
    bool m_progressOnScreen = false;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceTransferStart;
};

} // namespace Shutterhoard
