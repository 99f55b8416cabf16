#pragma once

#include "TodaysSite.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace Shutterhoard::Testing {

// The sidecar as photo managers read it: exiv2's properties by key, each as exiv2 writes it
// out; empty when exiv2 or an XML reader refuses it.
QMap<QString, QString> readPacket(const QByteArray &packet);
QMap<QString, QString> readSidecar(const QString &path);

// Where the photo's sidecar stands in the folder.
QString sidecarOf(const QString &folder, const SitePhoto &photo);

} // namespace Shutterhoard::Testing
