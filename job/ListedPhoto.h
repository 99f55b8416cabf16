#pragma once

#include <QString>
#include <QStringList>

namespace Shutterhoard {

// A photo as the page's model lists it: its id, the name it is saved under (without the
// extension) and the addresses of its sizes, largest first.
struct ListedPhoto
{
    quint64 id = 0;
    QString name;
    QStringList sizes;
};

} // namespace Shutterhoard
