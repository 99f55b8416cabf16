#pragma once

#include "DownloadService.h"
#include "JobWindow.h"
#include "PhotoFiles.h"
#include "ProgressView.h"
#include "Retrieval.h"
#include "Settings.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TDownloadForm;
}

namespace Shutterhoard {

// The program's one window. The job learns of Stop only from the controls' enabled states; the
// window itself remembers that a job runs, so a Download pressed after Stop waits for it.
class TDownloadForm final : public QWidget, public JobWindow, public ProgressView
{
    Q_OBJECT

public:
    TDownloadForm(const Settings &settings, DownloadService &service, QWidget *parent = nullptr);
    ~TDownloadForm() override;

    QString urlText() const override;
    void setUrlText(const QString &text) override;
    QString folderText() const override;
    void setFolderText(const QString &text) override;
    bool isOnlyCurrentPageChosen() const override;
    bool isOverwriteTicked() const override;
    bool isStopEnabled() const override;
    void clearLog() override;
    void AddLog(const QString &text) override;
    void SetControlsEnabled(bool enabled) override;
    MessageAnswer showMessage(const QString &text, MessageKind kind) override;

    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;

    // The program is asked to end from outside: Stop, then Close.
    void stopAndClose();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DownloadButtonClick();
    void BrowseButtonClick();
    void HomepageLabelClick();
    void CloseButtonClick();
    void StopButtonClick();
    void FormCloseQuery(bool &canClose) const;

    void runJob();
    void applyWindowFont();
    void scaleToFont();
    void updateRadioTabStops();
    void setBaseColour(QWidget *widget, const QColor &colour);
    void scheduleProgressDisplay();
    void showProgress();
    void settleDisplay();
    void showLog();

    std::unique_ptr<Ui::TDownloadForm> ui;
    const Settings m_settings;
    Retrieval m_retrieval;
    PhotoFiles m_files;
    QColor m_windowColour;
    QColor m_buttonFaceColour;
    QTimer m_progressDisplay;
    QTimer m_logDisplay;
    int m_progressMaximum = 100;
    int m_progressPosition = 0;
    bool m_jobRunning = false;
    bool m_downloadPending = false;
};

} // namespace Shutterhoard
