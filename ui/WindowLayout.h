#pragma once

class QColor;
class QWidget;

namespace Ui {
class DownloadWindow;
}

namespace Shutterhoard {

struct JobRequest;
struct Settings;

// The texts the settings and the kinds' table give: the address's start, what it takes, the
// homepage's caption.
void showStartTexts(Ui::DownloadWindow &ui, const Settings &settings);

// The request as the controls show it, before its checks.
JobRequest enteredRequest(const Ui::DownloadWindow &ui);

// Tahoma where installed, the desktop's sans-serif otherwise; the homepage link underlined.
void applyWindowFont(QWidget &window, Ui::DownloadWindow &ui);

// Grows the design's geometry by one factor for the window's font, so no caption is clipped,
// and fixes the window's size.
void scaleToFont(QWidget &window, Ui::DownloadWindow &ui);

// Only the chosen radio button is a tab stop; the arrow keys move within the pair.
void updateRadioTabStops(Ui::DownloadWindow &ui);

void setBaseColour(QWidget *widget, const QColor &colour);

} // namespace Shutterhoard
