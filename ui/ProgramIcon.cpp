/*
 * Builds one QIcon from a resource image for each size in ProgramIconSizes.
 */
#include "ProgramIcon.h"

namespace Shutterhoard {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : ProgramIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1/shutterhoard.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace Shutterhoard
