/*
 * Moves texts and choices between the settings, the window's controls and a job request, and fits
 * the window's look to the desktop's font. The font must be applied before the scaling, which
 * measures the window's font and the controls' size hints.
 */
#include "WindowLayout.h"

#include "ui_DownloadWindow.h"

#include "JobTexts.h"
#include "RequestCheck.h"
#include "Settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>

namespace Shutterhoard {

namespace {

constexpr qreal DesignLineHeight = 16;
constexpr QSize DesignClientSize(494, 623);

// A widget's geometry is relative to its parent, so a control and the box it stands in can each be
// scaled on their own by the same factor.
QRect scaled(const QRect &rect, qreal factor)
{
    return QRect(qRound(rect.x() * factor), qRound(rect.y() * factor),
                 qRound(rect.width() * factor), qRound(rect.height() * factor));
}

} // namespace

void showStartTexts(Ui::DownloadWindow &ui, const Settings &settings)
{
    ui.URLEdit->setText(settings.sitePrefix + QStringLiteral("photos/..."));
    ui.URLLabel->setText(JobTexts::addressLabel());
    ui.HomepageLabel->setText(settings.homepageCaption);
}

JobRequest enteredRequest(const Ui::DownloadWindow &ui)
{
    JobRequest entered;
    entered.address = ui.URLEdit->text();
    entered.folder = ui.FolderEdit->text();
    // One button of the pair is enough: onePage is false when the other is chosen.
    entered.onePage = ui.OnlyCurrentPageRadioButton->isChecked();
    entered.overwrite = ui.OverwriteCheckBox->isChecked();
    entered.details = ui.DetailsCheckBox->isChecked();
    entered.videos = ui.VideosCheckBox->isChecked();
    return entered;
}

void applyWindowFont(QWidget &window, Ui::DownloadWindow &ui)
{
    QFont windowFont = QApplication::font();
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(tahoma))
        windowFont.setFamilies({tahoma});
    window.setFont(windowFont);
    // A copy, so the underline stays off the font the window's other controls take.
    QFont linkFont = windowFont;
    linkFont.setUnderline(true);
    ui.HomepageLabel->setFont(linkFont);
}

void scaleToFont(QWidget &window, Ui::DownloadWindow &ui)
{
    const QList<QWidget *> controls = {
        ui.URLGroupBox,       ui.FolderGroupBox,      ui.URLEdit,
        ui.FolderEdit,        ui.BrowseButton,        ui.CloseButton,
        ui.DownloadButton,    ui.HomepageLabel,       ui.LogGroupBox,
        ui.LogMemo,           ui.StopButton,          ui.URLLabel,
        ui.OptionGroupBox,    ui.AllPagesRadioButton, ui.OnlyCurrentPageRadioButton,
        ui.OverwriteCheckBox, ui.DetailsCheckBox,     ui.VideosCheckBox,
        ui.SignInLabel,       ui.SignInComboBox,      ui.ProgressGroupBox,
        ui.ProgressBar};
    // The design is for a line height of 16 pixels. A font wider than the design's needs a
    // little more, so every control grows by the same factor and no text is clipped.
    qreal factor = QFontMetricsF(window.font()).height() / DesignLineHeight;
    // These controls can raise the factor above what the line height asks for.
    const QList<QWidget *> captioned = {ui.URLEdit,
                                        ui.BrowseButton,
                                        ui.DownloadButton,
                                        ui.StopButton,
                                        ui.CloseButton,
                                        ui.AllPagesRadioButton,
                                        ui.OnlyCurrentPageRadioButton,
                                        ui.OverwriteCheckBox,
                                        ui.DetailsCheckBox,
                                        ui.VideosCheckBox,
                                        ui.SignInComboBox};
    // The largest need wins. With a line height of 20 the factor starts at 20 / 16 = 1.25; a
    // button designed 80 wide that needs 110 raises it to 1.375 for the whole window.
    for (QWidget *control : captioned) {
        const QSize needed = control->sizeHint();
        const QSize design = control->size();
        factor = qMax(factor, qMax(qreal(needed.width()) / design.width(),
                                   qreal(needed.height()) / design.height()));
    }
    // Only now is the factor final, and until here size() had to be the design's. The geometry is
    // replaced by its scaled self, so a second call would start from the grown sizes instead of
    // the design's.
    for (QWidget *control : controls)
        control->setGeometry(scaled(control->geometry(), factor));
    // The label takes the size of its caption instead of the scaled design's, so the caption and
    // the link font must be set by now.
    ui.HomepageLabel->adjustSize();
    // A factor of 1.375 makes the client area 679 by 857.
    window.setFixedSize(qRound(DesignClientSize.width() * factor),
                        qRound(DesignClientSize.height() * factor));
}

void updateRadioTabStops(Ui::DownloadWindow &ui)
{
    // ClickFocus keeps the unchosen button out of the tab order while the mouse still reaches it.
    // The policies follow the state at this moment, so this has to run again after the choice
    // changes.
    for (QRadioButton *radio : {ui.AllPagesRadioButton, ui.OnlyCurrentPageRadioButton})
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void setBaseColour(QWidget *widget, const QColor &colour)
{
    // A changed copy is set back, so the palette's other colours stay as they are.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Base, colour);
    widget->setPalette(colours);
}

} // namespace Shutterhoard
