#pragma once

#include "PhotoDetails.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Shutterhoard {

class PhotoFiles;

// The XMP packet of a photo's details, as photo managers read a sidecar beside its photo:
// dc:title, dc:description, dc:subject, dc:creator, dc:source (the photo's page), dc:rights and
// xmpRights:WebStatement of a known licence, exif:DateTimeOriginal and photoshop:DateCreated
// from the date taken, exif:GPSLatitude and exif:GPSLongitude of a place. Empty when the
// packet cannot be made.
QByteArray xmpSidecar(const PhotoDetails &details, const QString &photoPage);

// The packet of a sidecar already there with the details set in it: the site's keywords added to
// the bag of the user's (each once), every other property and namespace as it was. Nothing when
// it is no XMP packet exiv2 reads, or the details cannot be set in it.
std::optional<QByteArray> mergedSidecar(const QByteArray &existing, const PhotoDetails &details,
                                        const QString &photoPage);

enum class SidecarEnd {
    Saved,
    NotSaved,   // nothing was written: no packet, a name that holds no file, a write that failed
    NotUpdated, // the sidecar there cannot be read as XMP, is read-only, or is another's that the
                // merged one cannot be given: it is left as it was
};

// Writes the details into the sidecar at path: a new one, or merged into the one there, which
// keeps the old one's owner, group and permissions.
SidecarEnd saveSidecar(const PhotoFiles &files, const QString &path, const PhotoDetails &details,
                       const QString &photoPage);

// The sidecar's name beside the photo's file, as digiKam and darktable name it.
QString sidecarPath(const QString &photoPath);

// A coordinate as XMP writes it: degrees, minutes with their fraction, and the hemisphere
// ("48,51.2340N").
QString xmpCoordinate(double degrees, bool latitude);

} // namespace Shutterhoard
