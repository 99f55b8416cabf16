#pragma once

#include "BuildSettings.h"

#include <QIcon>
#include <QList>

namespace Shutterhoard {

// The sizes the program icon is drawn at, largest first.
inline const QList<int> ProgramIconSizes = {SHUTTERHOARD_ICON_SIZES};

// The program's icon for the title bar and the task bar, at every size of ProgramIconSizes.
QIcon programIcon();

} // namespace Shutterhoard
