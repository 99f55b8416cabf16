/*
 * Puts up a modal critical box; for a caught exception, rethrows it to learn its type and takes
 * the text from that.
 */
#include "ErrorBox.h"

#include <QMessageBox>

#include <exception>

namespace Shutterhoard {

void showErrorBox(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QStringLiteral("Shutterhoard"), text);
}

void showCaughtError(QWidget *parent)
{
    try {
        // With no exception being handled, this ends in std::terminate.
        throw;
    } catch (const std::exception &error) {
        showErrorBox(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorBox(parent, QStringLiteral("Unknown error."));
    }
}

} // namespace Shutterhoard
