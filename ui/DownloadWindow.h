#pragma once

#include "DownloadService.h"
#include "JobView.h"
#include "PhotoFiles.h"
#include "ProgressView.h"
#include "Retrieval.h"
#include "Settings.h"
#include "StopToken.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class DownloadWindow;
}

namespace Shutterhoard {

class ProgressDisplay;

// The program's one window. Stop requests the job's stop token and unlocks the controls at
// once; the window remembers that a job runs, so a Download pressed after Stop waits for it.
class DownloadWindow final : public QWidget, public JobView, public ProgressView
{
    Q_OBJECT

public:
    DownloadWindow(const Settings &settings, DownloadService &service, QWidget *parent = nullptr);
    ~DownloadWindow() override;

    void jobStarted() override;
    void jobEnded() override;
    void addLog(const QString &text) override;
    MessageAnswer showMessage(const QString &text, MessageKind kind) override;
    void showPhotos(qint64 ended, qint64 count) override;

    void transferStarted() override {}
    void showTransferProgress(qint64 received, qint64 expected, int transfers) override;

    void setControlsEnabled(bool enabled);
    void clearLog();

    // The program is asked to end from outside: Stop, then Close.
    void stopAndClose();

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
    void updateRadioTabStops();
    void setBaseColour(QWidget *widget, const QColor &colour);
    void settleDisplay();
    void showLog();

    std::unique_ptr<Ui::DownloadWindow> ui;
    const Settings m_settings;
    StopToken m_stop;
    Retrieval m_retrieval;
    PhotoFiles m_files;
    QString m_title; // as the window definition gives it; a job's count joins it meanwhile
    QColor m_windowColour;
    QColor m_buttonFaceColour;
    ProgressDisplay *m_progress = nullptr; // a child
    QTimer m_logDisplay;
    bool m_jobRunning = false;
    bool m_downloadPending = false;
};

} // namespace Shutterhoard
