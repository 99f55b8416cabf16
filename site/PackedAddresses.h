#pragma once

#include <QByteArray>
#include <QStringList>

namespace Shutterhoard {

// A list of addresses kept compact: each stored as UTF-8 after the part it shares with the one
// before it. A photo's listed sizes differ only in their last few characters.
QByteArray packAddresses(const QStringList &addresses);
QStringList unpackAddresses(const QByteArray &packed);

} // namespace Shutterhoard
