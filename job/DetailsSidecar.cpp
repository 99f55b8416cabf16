/*
 * Builds the XMP packet of a photo's details with Exiv2. xmpSidecar() sets up the parser, fills
 * one XmpData through helpers that leave out a key whose value is empty, and encodes it last. An
 * error thrown on the way or a failed encoding gives an empty array, not a partial packet.
 */
#include "DetailsSidecar.h"

#include "JobLog.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>

namespace Shutterhoard {

namespace {

std::string text(const QString &value)
{
    return xmlText(value).toStdString();
}

void addText(Exiv2::XmpData &xmp, const char *key, const QString &value)
{
    if (value.isEmpty())
        return;
    const Exiv2::XmpTextValue entry(text(value));
    xmp.add(Exiv2::XmpKey(key), &entry);
}

void addLanguageAlternative(Exiv2::XmpData &xmp, const char *key, const QString &value)
{
    if (value.isEmpty())
        return;
    Exiv2::LangAltValue entry;
    // "x-default" is the entry readers take when no language is asked for.
    entry.value_["x-default"] = text(value);
    xmp.add(Exiv2::XmpKey(key), &entry);
}

void addArray(Exiv2::XmpData &xmp, const char *key, Exiv2::TypeId type, const QStringList &items)
{
    // read() appends an item at each call. Empty items are skipped, and with none left the key is
    // not written.
    Exiv2::XmpArrayValue entry(type);
    for (const QString &item : items) {
        if (!item.isEmpty())
            entry.read(text(item));
    }
    if (entry.count() > 0)
        xmp.add(Exiv2::XmpKey(key), &entry);
}

void initializeOnce()
{
    // Threads that make their first packets at the same moment still initialize the parser once.
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::XmpParser::initialize(); });
}

} // namespace

QString xmpCoordinate(double degrees, bool latitude)
{
    // The sign shows only in the hemisphere letter: 48.5 as a latitude gives "48,30.000000N",
    // -0.25 as a longitude "0,15.000000W".
    const double whole = std::abs(degrees);
    const int full = int(std::floor(whole));
    const double minutes = (whole - full) * 60;
    const QChar hemisphere = latitude ? (degrees < 0 ? u'S' : u'N') : (degrees < 0 ? u'W' : u'E');
    return QStringLiteral("%1,%2%3").arg(full).arg(minutes, 0, 'f', 6).arg(hemisphere);
}

QString sidecarPath(const QString &photoPath)
{
    return photoPath + QStringLiteral(".xmp");
}

QByteArray xmpSidecar(const PhotoDetails &details, const QString &photoPage)
{
    initializeOnce();
    try {
        Exiv2::XmpData xmp;
        addLanguageAlternative(xmp, "Xmp.dc.title", details.title);
        addLanguageAlternative(xmp, "Xmp.dc.description", details.description);
        addArray(xmp, "Xmp.dc.subject", Exiv2::xmpBag, details.tags);
        addArray(xmp, "Xmp.dc.creator", Exiv2::xmpSeq, {details.owner});
        addText(xmp, "Xmp.dc.source", photoPage);
        if (const std::optional<Licence> licence = licenceOf(details.licence)) {
            addLanguageAlternative(xmp, "Xmp.dc.rights", licence->name);
            addText(xmp, "Xmp.xmpRights.WebStatement", licence->address);
        }
        const QString taken = xmpTakenDate(details);
        // Another granularity leaves photoshop:DateCreated as the only date.
        if (details.takenGranularity == 0)
            addText(xmp, "Xmp.exif.DateTimeOriginal", taken);
        addText(xmp, "Xmp.photoshop.DateCreated", taken);
        if (details.hasPlace()) {
            addText(xmp, "Xmp.exif.GPSLatitude", xmpCoordinate(details.latitude, true));
            addText(xmp, "Xmp.exif.GPSLongitude", xmpCoordinate(details.longitude, false));
        }
        // encode() can fail by its return value as well as by an exception, so both are handled.
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
            return QByteArray();
        return QByteArray::fromStdString(packet);
    } catch (const std::exception &error) {
        qCDebug(jobLog).noquote() << "no sidecar:" << error.what();
        return QByteArray();
    }
}

} // namespace Shutterhoard
