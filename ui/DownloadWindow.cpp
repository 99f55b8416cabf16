/*
 * Turns the user's clicks into jobs for the runner, and the runner's calls into changes of the
 * controls, the log and the progress bar. Download has the entered request checked and hands it to
 * the runner; when the runner reports the end, the display is settled and a waiting request
 * starts. The enabled state of the buttons serves as the window's own state: Close enabled means
 * it may close, Stop enabled means there is a job to stop. Messages and questions go through a
 * queue, so the job never waits inside a call for an answer.
 */
#include "DownloadWindow.h"

#include "ui_DownloadWindow.h"

#include "ControlKeys.h"
#include "JobDisplay.h"
#include "ProgressDisplay.h"
#include "RequestCheck.h"
#include "SignInChoice.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QUrl>

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <limits>

namespace Shutterhoard {

// The runner is given the window before m_progress and m_display are set, so no job may report
// until this constructor is done. m_files is declared before m_runner, so it is built first and
// outlives it.
DownloadWindow::DownloadWindow(const Settings &settings, DownloadService &service,
                               const SignInAccess &signInAccess, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DownloadWindow>())
    , m_settings(settings)
    , m_runner(service, *this, *this, m_files, signInAccess, m_settings)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_windowColour = palette().color(QPalette::Base);
    m_buttonFaceColour = palette().color(QPalette::Button);
    setBaseColour(ui->LogMemo, m_buttonFaceColour);

    showStartTexts(*ui, m_settings);
    fillSignInChoice(*ui->SignInComboBox, signInAccess.folders);
    applyWindowFont(*this, *ui);
    scaleToFont(*this, *ui);
    updateRadioTabStops(*ui);

    m_progress = new ProgressDisplay(*ui->ProgressBar, this);
    m_display = new JobDisplay(*ui->LogMemo, *this, windowTitle(), this);

    auto *keys = new ControlKeys(this);
    for (QLineEdit *edit : {ui->URLEdit, ui->FolderEdit}) {
        edit->setMaxLength(std::numeric_limits<int>::max()); // any address, any folder
        edit->installEventFilter(keys);
    }
    // The window watches the label itself, and its own eventFilter tells a click from other
    // events.
    ui->HomepageLabel->installEventFilter(this);
    for (QPushButton *button :
         {ui->BrowseButton, ui->DownloadButton, ui->StopButton, ui->CloseButton})
        button->installEventFilter(keys);

    connect(ui->DownloadButton, &QPushButton::clicked, this, &DownloadWindow::downloadButtonClick);
    connect(ui->BrowseButton, &QPushButton::clicked, this, &DownloadWindow::browseButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->StopButton, &QPushButton::clicked, this, &DownloadWindow::stopButtonClick);
    connect(&m_runner, &JobRunner::finished, this, &DownloadWindow::jobOver);
    connect(ui->AllPagesRadioButton, &QRadioButton::toggled, this,
            [this] { updateRadioTabStops(*ui); });
#ifndef QT_NO_SESSIONMANAGER
    // The desktop asks this before it ends the session; a job that still locks Close makes the
    // window ask for a cancel.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!canClose())
            manager.cancel();
    });
#endif
}

// Defined here, where Ui::DownloadWindow is a complete type, as the unique_ptr needs in order to
// delete it.
DownloadWindow::~DownloadWindow() = default;

void DownloadWindow::jobStarted()
{
    clearLog();
    m_progress->begin();
    setControlsEnabled(false);
}

void DownloadWindow::jobEnded()
{
    m_display->jobEnded();
    setControlsEnabled(true);
}

void DownloadWindow::showPhotos(qint64 ended, qint64 count)
{
    m_display->showPhotos(ended, count);
    m_progress->showPhotos(ended, count);
}

void DownloadWindow::showTransferProgress(qint64 received, qint64 expected, int transfers)
{
    m_progress->show(received, expected, transfers);
}

void DownloadWindow::clearLog()
{
    m_display->clearLog();
}

void DownloadWindow::addLog(const QString &text)
{
    m_display->addLog(text);
}

// Stop is enabled exactly when Close is not. canClose() and stopAndClose() read these states, so a
// change here also changes when the window may close.
void DownloadWindow::setControlsEnabled(bool enabled)
{
    for (QWidget *button : {ui->BrowseButton, ui->CloseButton, ui->DownloadButton})
        button->setEnabled(enabled);
    ui->StopButton->setEnabled(!enabled);
    for (QWidget *input : std::initializer_list<QWidget *>{
             ui->URLEdit, ui->FolderEdit, ui->OverwriteCheckBox, ui->DetailsCheckBox,
             ui->VideosCheckBox, ui->SignInComboBox, ui->AllPagesRadioButton,
             ui->OnlyCurrentPageRadioButton})
        input->setEnabled(enabled);
    const QColor &editColour = enabled ? m_windowColour : m_buttonFaceColour;
    setBaseColour(ui->URLEdit, editColour);
    setBaseColour(ui->FolderEdit, editColour);
}

void DownloadWindow::showMessage(const QString &text)
{
    showBox(text, MessageKind::Information, {});
}

void DownloadWindow::ask(const QString &question, std::function<void(MessageAnswer)> answer)
{
    showBox(question, MessageKind::Confirmation, std::move(answer));
}

void DownloadWindow::showBox(const QString &text, MessageKind kind,
                             std::function<void(MessageAnswer)> answer)
{
    m_boxes.push_back(Box{text, kind, std::move(answer)});
    // Queued, so the box opens from the event loop after the caller has returned. Each box posts a
    // call; one that finds the queue already emptied does nothing.
    QMetaObject::invokeMethod(this, &DownloadWindow::showBoxes, Qt::QueuedConnection);
}

// Modal, one after another in the order the job gave them; the job goes on meanwhile.
void DownloadWindow::showBoxes()
{
    // An open box runs an event loop, so a second call can arrive meanwhile. With A open and B
    // added, that call returns at once, and the loop below shows B after A is answered.
    if (std::exchange(m_showingBoxes, true))
        return;
    while (!m_boxes.empty()) {
        // Taken off the queue before it is shown, because the queue can grow or be cleared while
        // the box is open.
        Box box = std::move(m_boxes.front());
        m_boxes.pop_front();
        const MessageAnswer answer = showJobMessage(this, box.text, box.kind);
        // Plain messages come with an empty function, which must not be called.
        if (box.answer)
            box.answer(answer);
    }
    m_showingBoxes = false;
}

// After a job: the log shown to its last line, and the bar at rest.
void DownloadWindow::settleDisplay()
{
    m_display->showLatest();
    m_progress->settle();
}

void DownloadWindow::closeEvent(QCloseEvent *event)
{
    if (!canClose()) {
        event->ignore();
        return;
    }
    // Otherwise a job still winding down after Stop could leave a request waiting behind a closed
    // window.
    m_downloadPending = false;
    m_boxes.clear(); // a closed window asks nothing more
    event->accept();
}

bool DownloadWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->HomepageLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The label keeps the mouse from press to release, so a release may lie outside it; that
        // one does not count as a click.
        if (mouse->button() == Qt::LeftButton &&
            ui->HomepageLabel->rect().contains(mouse->position().toPoint()))
            homepageLabelClick();
    }
    return QWidget::eventFilter(watched, event);
}

void DownloadWindow::downloadButtonClick()
{
    // A press while a stopped job winds down is served once that job is over.
    if (m_runner.isRunning()) {
        // One flag stands for any number of presses: three of them start one job, with the fields
        // as they are at that time.
        m_downloadPending = true;
        return;
    }
    runJob();
}

void DownloadWindow::runJob()
{
    const RequestCheck check = checkRequest(enteredRequest(*ui), m_settings);
    // The edits take the address and folder as the check returned them, even when it failed. A
    // failed check starts no job, so jobFinished does not follow.
    ui->URLEdit->setText(check.request.address);
    ui->FolderEdit->setText(check.request.folder);
    if (!check.passed()) {
        showJobMessage(this, check.problem, MessageKind::Information);
        return;
    }
    JobRequest request = check.request;
    request.signIn = chosenSignIn(*ui->SignInComboBox);
    m_runner.start(request);
}

void DownloadWindow::jobOver()
{
    settleDisplay();
    Q_EMIT jobFinished();
    // The flag is cleared before the next job starts, so a press during that job counts anew.
    // jobFinished has gone out by then, while the window was at rest.
    if (std::exchange(m_downloadPending, false) && isVisible())
        runJob();
}

void DownloadWindow::browseButtonClick()
{
    const QString current = ui->FolderEdit->text();
    const QString start =
        QFileInfo(QDir::fromNativeSeparators(current)).isDir() ? current : QString();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select a output folder"), start, QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, and the folder entered before stays.
    if (!chosen.isEmpty())
        ui->FolderEdit->setText(QDir::toNativeSeparators(chosen));
}

void DownloadWindow::homepageLabelClick()
{
    QDesktopServices::openUrl(QUrl(m_settings.homepageUrl));
}

void DownloadWindow::stopButtonClick()
{
    m_runner.stop();
    setControlsEnabled(true);
}

void DownloadWindow::stopAndClose()
{
    // A question on screen is answered Cancel, which ends the job as well.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        // A box that refuses to close would otherwise keep this loop running for ever.
        if (!modal->close())
            break;
    }
    // While a job holds Close disabled, closeEvent() would refuse; stopping first enables it, so
    // the close() below is accepted.
    if (ui->StopButton->isEnabled())
        stopButtonClick();
    close();
}

bool DownloadWindow::canClose() const
{
    return ui->CloseButton->isEnabled();
}

} // namespace Shutterhoard
