#include "DownloadForms.h"

#include "ui_DownloadForms.h"

#include "DownloadJob.h"
#include "ErrorBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QUrl>

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <limits>

namespace Shutterhoard {

namespace {

constexpr qreal DesignLineHeight = 16;
// The bar and the log show the latest state at most this often: a repaint for every change
// cost more than the transfers themselves.
constexpr int DisplayIntervalMs = 40;
constexpr QSize DesignClientSize(494, 567);

QRect scaled(const QRect &rect, qreal factor)
{
    return QRect(qRound(rect.x() * factor), qRound(rect.y() * factor),
                 qRound(rect.width() * factor), qRound(rect.height() * factor));
}

void letMessagesThrough()
{
    QCoreApplication::processEvents();
}

} // namespace

TDownloadForm::TDownloadForm(const Settings &settings, DownloadService &service, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDownloadForm>())
    , m_settings(settings)
    , m_retrieval(service, *this)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_windowColour = palette().color(QPalette::Base);
    m_buttonFaceColour = palette().color(QPalette::Button);
    setBaseColour(ui->LogMemo, m_buttonFaceColour);

    ui->URLEdit->setText(m_settings.sitePrefix + QStringLiteral("photos/..."));
    ui->HomepageLabel->setText(m_settings.homepageCaption);
    applyWindowFont();
    scaleToFont();
    updateRadioTabStops();

    m_progressDisplay.setSingleShot(true);
    m_progressDisplay.setInterval(DisplayIntervalMs);
    connect(&m_progressDisplay, &QTimer::timeout, this, &TDownloadForm::showProgress);
    m_logDisplay.setSingleShot(true);
    m_logDisplay.setInterval(DisplayIntervalMs);
    connect(&m_logDisplay, &QTimer::timeout, this, &TDownloadForm::showLog);

    for (QLineEdit *edit : {ui->URLEdit, ui->FolderEdit}) {
        edit->setMaxLength(std::numeric_limits<int>::max()); // any address, any folder
        edit->installEventFilter(this);
    }
    ui->HomepageLabel->installEventFilter(this);
    for (QPushButton *button :
         {ui->BrowseButton, ui->DownloadButton, ui->StopButton, ui->CloseButton})
        button->installEventFilter(this);

    connect(ui->DownloadButton, &QPushButton::clicked, this, &TDownloadForm::DownloadButtonClick);
    connect(ui->BrowseButton, &QPushButton::clicked, this, &TDownloadForm::BrowseButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &TDownloadForm::CloseButtonClick);
    connect(ui->StopButton, &QPushButton::clicked, this, &TDownloadForm::StopButtonClick);
    connect(ui->AllPagesRadioButton, &QRadioButton::toggled, this,
            &TDownloadForm::updateRadioTabStops);
#ifndef QT_NO_SESSIONMANAGER
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        bool canClose = true;
        FormCloseQuery(canClose);
        if (!canClose)
            manager.cancel();
    });
#endif
}

TDownloadForm::~TDownloadForm() = default;

QString TDownloadForm::urlText() const
{
    return ui->URLEdit->text();
}

void TDownloadForm::setUrlText(const QString &text)
{
    ui->URLEdit->setText(text);
}

QString TDownloadForm::folderText() const
{
    return ui->FolderEdit->text();
}

void TDownloadForm::setFolderText(const QString &text)
{
    ui->FolderEdit->setText(text);
}

bool TDownloadForm::isOnlyCurrentPageChosen() const
{
    return ui->OnlyCurrentPageRadioButton->isChecked();
}

bool TDownloadForm::isOverwriteTicked() const
{
    return ui->OverwriteCheckBox->isChecked();
}

bool TDownloadForm::isStopEnabled() const
{
    return ui->StopButton->isEnabled();
}

void TDownloadForm::clearLog()
{
    ui->LogMemo->clear();
}

void TDownloadForm::AddLog(const QString &text)
{
    // The text is in the memo at once; its layout and painting wait for the next frame, so a
    // burst of lines costs one repaint.
    if (!m_logDisplay.isActive()) {
        ui->LogMemo->setUpdatesEnabled(false);
        m_logDisplay.start();
    }
    // Every line ends with a break, so an empty first line shows and the caret stands after it.
    ui->LogMemo->moveCursor(QTextCursor::End);
    ui->LogMemo->insertPlainText(text + u'\n');
    letMessagesThrough();
}

void TDownloadForm::showLog()
{
    ui->LogMemo->setUpdatesEnabled(true);
    ui->LogMemo->ensureCursorVisible();
}

void TDownloadForm::SetControlsEnabled(bool enabled)
{
    for (QWidget *button : {ui->BrowseButton, ui->CloseButton, ui->DownloadButton})
        button->setEnabled(enabled);
    ui->StopButton->setEnabled(!enabled);
    for (QWidget *input :
         std::initializer_list<QWidget *>{ui->URLEdit, ui->FolderEdit, ui->OverwriteCheckBox,
                                          ui->AllPagesRadioButton, ui->OnlyCurrentPageRadioButton})
        input->setEnabled(enabled);
    const QColor &editColour = enabled ? m_windowColour : m_buttonFaceColour;
    setBaseColour(ui->URLEdit, editColour);
    setBaseColour(ui->FolderEdit, editColour);
    for (QWidget *button : {ui->BrowseButton, ui->CloseButton, ui->DownloadButton, ui->StopButton})
        button->repaint();
    letMessagesThrough();
    letMessagesThrough();
    ui->URLEdit->repaint();
    ui->FolderEdit->repaint();
    repaint();
    letMessagesThrough();
}

MessageAnswer TDownloadForm::showMessage(const QString &text, MessageKind kind)
{
    const bool question = kind == MessageKind::Confirmation;
    // Yes, Yes to All, No, No to All, Cancel: the buttons' order, which every layout keeps.
    const QMessageBox::StandardButtons answers = QMessageBox::Yes | QMessageBox::YesToAll |
                                                 QMessageBox::No | QMessageBox::NoToAll |
                                                 QMessageBox::Cancel;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information,
                    QStringLiteral("Shutterhoard"), text, question ? answers : QMessageBox::Ok,
                    this);
    box.setEscapeButton(question ? QMessageBox::Cancel : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::YesToAll:
        return MessageAnswer::YesToAll;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::NoToAll:
        return MessageAnswer::NoToAll;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        return question ? MessageAnswer::Cancel : MessageAnswer::Ok;
    }
}

void TDownloadForm::setProgressMaximum(int maximum)
{
    m_progressMaximum = maximum;
    scheduleProgressDisplay();
}

void TDownloadForm::setProgressPosition(int position)
{
    m_progressPosition = position;
    scheduleProgressDisplay();
}

void TDownloadForm::scheduleProgressDisplay()
{
    // The bar repaints itself at once on every change, which costs more than a fast transfer:
    // it shows the latest numbers a few dozen times a second instead.
    if (!m_progressDisplay.isActive())
        m_progressDisplay.start();
}

void TDownloadForm::showProgress()
{
    ui->ProgressBar->setMaximum(m_progressMaximum);
    ui->ProgressBar->setValue(m_progressPosition);
}

// After a job: the log shown to its last line, and the bar at rest.
void TDownloadForm::settleDisplay()
{
    m_logDisplay.stop();
    showLog();
    // An unknown total shows as a busy bar; an idle window shows none.
    m_progressDisplay.stop();
    if (m_progressMaximum == 0) {
        m_progressMaximum = 100;
        m_progressPosition = 0;
    }
    showProgress();
}

void TDownloadForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    m_downloadPending = false;
    event->accept();
}

bool TDownloadForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->HomepageLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            ui->HomepageLabel->rect().contains(mouse->position().toPoint()))
            HomepageLabelClick();
    } else if (event->type() == QEvent::FocusIn) {
        // Focus by Tab or activation selects the whole text, so typing replaces it; focus coming
        // back from the edit's own context menu keeps the selection that menu acts on.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ActiveWindowFocusReason))
            edit->selectAll();
    } else if (event->type() == QEvent::KeyPress) {
        // Enter presses the button that has the focus; there is no default button.
        const auto key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDownloadForm::DownloadButtonClick()
{
    // A press while a stopped job winds down is served once that job has returned.
    if (m_jobRunning) {
        m_downloadPending = true;
        return;
    }
    const QScopedValueRollback running(m_jobRunning, true);
    do {
        m_downloadPending = false;
        runJob();
    } while (m_downloadPending && isVisible());
}

void TDownloadForm::runJob()
{
    const auto settle = qScopeGuard([this] { settleDisplay(); });
    try {
        DownloadJob job(*this, m_retrieval, m_files, m_settings);
        job.run();
    } catch (...) {
        showCaughtError(this);
    }
}

void TDownloadForm::BrowseButtonClick()
{
    const QString current = ui->FolderEdit->text();
    const QString start =
        QFileInfo(QDir::fromNativeSeparators(current)).isDir() ? current : QString();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select a output folder"), start, QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty())
        ui->FolderEdit->setText(QDir::toNativeSeparators(chosen));
}

void TDownloadForm::HomepageLabelClick()
{
    QDesktopServices::openUrl(QUrl(m_settings.homepageUrl));
}

void TDownloadForm::CloseButtonClick()
{
    close();
}

void TDownloadForm::StopButtonClick()
{
    SetControlsEnabled(true);
}

void TDownloadForm::stopAndClose()
{
    // A question on screen is answered Cancel, which ends the job as well.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (!modal->close())
            break;
    }
    if (ui->StopButton->isEnabled())
        StopButtonClick();
    close();
}

void TDownloadForm::FormCloseQuery(bool &canClose) const
{
    canClose = ui->CloseButton->isEnabled();
}

void TDownloadForm::applyWindowFont()
{
    QFont windowFont = QApplication::font();
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(tahoma))
        windowFont.setFamilies({tahoma});
    setFont(windowFont);
    QFont linkFont = windowFont;
    linkFont.setUnderline(true);
    ui->HomepageLabel->setFont(linkFont);
}

void TDownloadForm::scaleToFont()
{
    const QList<QWidget *> controls = {
        ui->URLGroupBox,       ui->FolderGroupBox,      ui->URLEdit,
        ui->FolderEdit,        ui->BrowseButton,        ui->CloseButton,
        ui->DownloadButton,    ui->HomepageLabel,       ui->LogGroupBox,
        ui->LogMemo,           ui->StopButton,          ui->URLLabel,
        ui->OptionGroupBox,    ui->AllPagesRadioButton, ui->OnlyCurrentPageRadioButton,
        ui->OverwriteCheckBox, ui->ProgressGroupBox,    ui->ProgressBar};
    // The design is for a line height of 16 pixels. A font wider than the design's needs a
    // little more, so every control grows by the same factor and no text is clipped.
    qreal factor = QFontMetricsF(font()).height() / DesignLineHeight;
    const QList<QWidget *> captioned = {ui->URLEdit,
                                        ui->BrowseButton,
                                        ui->DownloadButton,
                                        ui->StopButton,
                                        ui->CloseButton,
                                        ui->AllPagesRadioButton,
                                        ui->OnlyCurrentPageRadioButton,
                                        ui->OverwriteCheckBox};
    for (QWidget *control : captioned) {
        const QSize needed = control->sizeHint();
        const QSize design = control->size();
        factor = qMax(factor, qMax(qreal(needed.width()) / design.width(),
                                   qreal(needed.height()) / design.height()));
    }
    for (QWidget *control : controls)
        control->setGeometry(scaled(control->geometry(), factor));
    ui->URLLabel->adjustSize();
    ui->HomepageLabel->adjustSize();
    setFixedSize(qRound(DesignClientSize.width() * factor),
                 qRound(DesignClientSize.height() * factor));
}

void TDownloadForm::updateRadioTabStops()
{
    // Only the chosen radio button is a tab stop; the arrow keys move within the pair.
    for (QRadioButton *radio : {ui->AllPagesRadioButton, ui->OnlyCurrentPageRadioButton})
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TDownloadForm::setBaseColour(QWidget *widget, const QColor &colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Base, colour);
    widget->setPalette(colours);
}

} // namespace Shutterhoard
