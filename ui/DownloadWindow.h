#pragma once

#include "DownloadService.h"
#include "JobRunner.h"
#include "JobView.h"
#include "MessageBoxes.h"
#include "PhotoFiles.h"
#include "ProgressView.h"
#include "Settings.h"

#include <QColor>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace Ui {
class DownloadWindow;
}

namespace Shutterhoard {

class JobDisplay;
class ProgressDisplay;

// The program's one window. Download starts a job and returns; Stop ends it and unlocks the
// controls at once; a Download pressed while a stopped job winds down starts after it. The job's
// messages and questions are shown one after another, each once the event that brought it is
// over.
class DownloadWindow final : public QWidget, public JobView, public ProgressView
{
    Q_OBJECT

public:
    // signInAccess: where the browsers offered in "Sign in with" are, and how their sign-in is
    // read.
    DownloadWindow(const Settings &settings, DownloadService &service,
                   const SignInAccess &signInAccess, QWidget *parent = nullptr);
    ~DownloadWindow() override;

    void jobStarted() override;
    void jobEnded() override;
    void addLog(const QString &text) override;
    void showMessage(const QString &text) override;
    void ask(const QString &question, std::function<void(MessageAnswer)> answer) override;
    void showPhotos(qint64 ended, qint64 count) override;

    void transferStarted() override {}
    void showTransferProgress(qint64 received, qint64 expected, int transfers) override;

    void setControlsEnabled(bool enabled);
    void clearLog();

    // The program is asked to end from outside: Stop, then Close.
    void stopAndClose();

Q_SIGNALS:
    // A job is over, and the window at rest.
    void jobFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void downloadButtonClick();
    void browseButtonClick();
    void homepageLabelClick();
    void stopButtonClick();
    bool canClose() const;

    void runJob();
    void jobOver();
    void showBox(const QString &text, MessageKind kind, std::function<void(MessageAnswer)> answer);
    void showBoxes();
    void settleDisplay();

    std::unique_ptr<Ui::DownloadWindow> ui;
    const Settings m_settings;
    PhotoFiles m_files;
    JobRunner m_runner;
    QColor m_windowColour;
    QColor m_buttonFaceColour;
    ProgressDisplay *m_progress = nullptr; // a child
    JobDisplay *m_display = nullptr;       // a child
    bool m_downloadPending = false;
    struct Box
    {
        QString text;
        MessageKind kind;
        std::function<void(MessageAnswer)> answer;
    };
    std::deque<Box> m_boxes; // waiting to be shown
    bool m_showingBoxes = false;
};

} // namespace Shutterhoard
