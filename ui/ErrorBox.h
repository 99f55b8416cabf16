#pragma once

#include <QString>

class QWidget;

namespace Shutterhoard {

// The modal box for an error that escaped a handler, captioned with the program's title.
void showErrorBox(QWidget *parent, const QString &text);

// Shows the error being handled: call it from a catch block only.
void showCaughtError(QWidget *parent);

} // namespace Shutterhoard
