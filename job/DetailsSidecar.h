#pragma once

#include "PhotoDetails.h"

#include <QByteArray>
#include <QString>

namespace Shutterhoard {

// The XMP packet of a photo's details, as photo managers read a sidecar beside its photo:
// dc:title, dc:description, dc:subject, dc:creator, dc:source (the photo's page), dc:rights and
// xmpRights:WebStatement of a known licence, exif:DateTimeOriginal and photoshop:DateCreated
// from the date taken, exif:GPSLatitude and exif:GPSLongitude of a place. Empty when the
// packet cannot be made.
QByteArray xmpSidecar(const PhotoDetails &details, const QString &photoPage);

// The sidecar's name beside the photo's file, as digiKam and darktable name it.
QString sidecarPath(const QString &photoPath);

// A coordinate as XMP writes it: degrees, minutes with their fraction, and the hemisphere
// ("48,51.2340N").
QString xmpCoordinate(double degrees, bool latitude);

} // namespace Shutterhoard
