#include "ErrorBox.h"

#include <QMessageBox>

namespace Shutterhoard {

void showErrorBox(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QStringLiteral("Shutterhoard"), text);
}

} // namespace Shutterhoard
