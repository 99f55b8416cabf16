/*
 * Runs one modal box for either kind of job message and turns the button pressed into a
 * MessageAnswer. The call does not return until the user has answered.
 */
#include "MessageBoxes.h"

#include <QMessageBox>

namespace Shutterhoard {

MessageAnswer showJobMessage(QWidget *parent, const QString &text, MessageKind kind)
{
    const bool question = kind == MessageKind::Confirmation;
    // Yes, Yes to All, No, No to All, Cancel: the buttons' order, which every layout keeps.
    const QMessageBox::StandardButtons answers = QMessageBox::Yes | QMessageBox::YesToAll |
                                                 QMessageBox::No | QMessageBox::NoToAll |
                                                 QMessageBox::Cancel;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information,
                    QStringLiteral("Shutterhoard"), text, question ? answers : QMessageBox::Ok,
                    parent);
    // Escape and the title bar's close button count as this button, so exec() gives Cancel for a
    // question and Ok for information.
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
        // Cancel has no case of its own and arrives here.
        return question ? MessageAnswer::Cancel : MessageAnswer::Ok;
    }
}

} // namespace Shutterhoard
