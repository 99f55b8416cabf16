/*
 * An event filter that acts only on the widgets it is installed on, and passes on every event
 * except the Enter it has turned into a click.
 */
#include "ControlKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace Shutterhoard {

bool ControlKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Focus coming back from the edit's own context menu keeps the selection that menu
        // acts on.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // A mouse click is not among these reasons, so it leaves the caret where the user put it.
        if (edit && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ActiveWindowFocusReason))
            edit->selectAll();
    } else if (event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            // True ends the event here, so the button does not get the key press as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Shutterhoard
