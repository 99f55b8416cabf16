#pragma once

#include <QObject>

namespace Shutterhoard {

// How the window's edits and buttons answer the keyboard: an edit focused by Tab or activation
// selects its whole text, so typing replaces it; Enter presses the button that has the focus
// (there is no default button).
class ControlKeys final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Shutterhoard
