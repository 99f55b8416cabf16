#pragma once

#include <QIcon>
#include <QList>

namespace Shutterhoard {

// The sizes the program icon is drawn at, largest first.
inline const QList<int> ProgramIconSizes = {256, 128, 96, 72, 64, 48, 32, 24, 16};

// The program's icon for the title bar and the task bar, at every size of ProgramIconSizes.
QIcon programIcon();

} // namespace Shutterhoard
