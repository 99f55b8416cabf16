/*
 * Writes a photo's details into an XMP sidecar beside it, keeping what the user's other programs
 * put there. saveSidecar reads what is at the path and has a packet built from nothing or merged
 * into the old one, then writes it. Merging decodes the old packet, sets the known properties over
 * it and encodes the whole again. When the old sidecar cannot be read or merged, the file stays
 * untouched, so no edit history is lost to a fresh packet.
 */
#include "DetailsSidecar.h"

#include "JobLog.h"
#include "PhotoFiles.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace Shutterhoard {

namespace {

// darktable's sidecars with long edit histories stay far below this.
constexpr qint64 MaxSidecarBytes = 16 * 1024 * 1024;

std::string text(const QString &value)
{
    return toXmlCharacters(value).toStdString();
}

// The property takes the value in place of any it had, of whatever type.
void setValue(Exiv2::XmpData &xmp, const char *key, const Exiv2::Value &value)
{
    const Exiv2::XmpKey xmpKey(key);
    const auto found = xmp.findKey(xmpKey);
    if (found == xmp.end())
        xmp.add(xmpKey, &value);
    else
        found->setValue(&value);
}

// An empty value leaves the property as it was: a detail the listing lacks erases nothing.
void setText(Exiv2::XmpData &xmp, const char *key, const QString &value)
{
    if (!value.isEmpty())
        setValue(xmp, key, Exiv2::XmpTextValue(text(value)));
}

// The default language's text; the user's other languages stay.
void setLanguageAlternative(Exiv2::XmpData &xmp, const char *key, const QString &value)
{
    if (value.isEmpty())
        return;
    Exiv2::LangAltValue entry;
    const auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found != xmp.end()) {
        // A property of another type gives null here; its old value is then replaced by the
        // default language's text alone.
        if (const auto *had = dynamic_cast<const Exiv2::LangAltValue *>(&found->value()))
            entry.value_ = had->value_;
    }
    entry.value_["x-default"] = text(value);
    setValue(xmp, key, entry);
}

// The items the property holds, one by one; a lone text is one item.
std::vector<std::string> itemsOf(const Exiv2::XmpData &xmp, const char *key)
{
    std::vector<std::string> items;
    const auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found == xmp.end())
        return items;
    const Exiv2::TypeId type = found->typeId();
    if (type == Exiv2::xmpBag || type == Exiv2::xmpSeq || type == Exiv2::xmpAlt) {
        for (long item = 0; item < found->count(); ++item)
            items.push_back(found->toString(item));
    } else if (!found->toString().empty()) {
        items.push_back(found->toString());
    }
    return items;
}

// The array holds the items already there (when kept) and then the new ones, each once.
void setArray(Exiv2::XmpData &xmp, const char *key, Exiv2::TypeId type, const QStringList &added,
              bool keep)
{
    // With keep, a property holding sea and sun that is given sun and dog ends as sea, sun, dog.
    // Without it the new items replace the old. Items are compared exactly, so Sun and sun both
    // stay.
    std::vector<std::string> items = keep ? itemsOf(xmp, key) : std::vector<std::string>();
    bool changed = false;
    for (const QString &item : added) {
        const std::string entry = text(item);
        if (!entry.empty() && std::find(items.begin(), items.end(), entry) == items.end()) {
            items.push_back(entry);
            changed = true;
        }
    }
    // Nothing new to add leaves the property untouched, even when keep is false.
    if (!changed)
        return;
    Exiv2::XmpArrayValue entry(type);
    // Each read appends one item to the array value rather than replacing it.
    for (const std::string &item : items)
        entry.read(item);
    setValue(xmp, key, entry);
}

// Tags join those already there, while the other properties are overwritten when there is a value
// for them. A licence that licenceOf does not know leaves the rights as they were.
void setDetails(Exiv2::XmpData &xmp, const PhotoDetails &details, const QString &photoPage)
{
    setLanguageAlternative(xmp, "Xmp.dc.title", details.title);
    setLanguageAlternative(xmp, "Xmp.dc.description", details.description);
    setArray(xmp, "Xmp.dc.subject", Exiv2::xmpBag, details.tags, true);
    setArray(xmp, "Xmp.dc.creator", Exiv2::xmpSeq, {details.owner}, false);
    setText(xmp, "Xmp.dc.source", photoPage);
    if (const std::optional<Licence> licence = licenceOf(details.licence)) {
        setLanguageAlternative(xmp, "Xmp.dc.rights", licence->name);
        setText(xmp, "Xmp.xmpRights.WebStatement", licence->address);
    }
    const QString taken = xmpTakenDate(details);
    // Only a date of granularity 0 goes into the Exif property; a coarser one is written to
    // DateCreated alone.
    if (details.takenGranularity == 0)
        setText(xmp, "Xmp.exif.DateTimeOriginal", taken);
    setText(xmp, "Xmp.photoshop.DateCreated", taken);
    if (details.hasPlace()) {
        setText(xmp, "Xmp.exif.GPSLatitude", xmpCoordinate(details.latitude, true));
        setText(xmp, "Xmp.exif.GPSLongitude", xmpCoordinate(details.longitude, false));
    }
}

// What exiv2 reads; a text it reads to nothing is XMP only when it says it is RDF, or is blank.
bool readPacket(const QByteArray &packet, Exiv2::XmpData &xmp)
{
    // A text that decodes without error but yields no properties may be no XMP at all, and
    // accepting it would let the merge overwrite a stranger's file. Blank input passes, because a
    // new sidecar starts from it.
    if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) != 0)
        return false;
    return !xmp.empty() || packet.trimmed().isEmpty() ||
           packet.contains("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
}

void logExiv2(int level, const char *message)
{
    qCDebug(jobLog).noquote() << "exiv2" << level << ":" << QString::fromUtf8(message).trimmed();
}

void initializeOnce()
{
    // Both calls set state for the whole process. Callers on several threads may arrive together;
    // the first does the work while the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setHandler(logExiv2); // an unreadable sidecar is the log's to tell
    });
}

} // namespace

// Gives degrees, a comma, decimal minutes and the hemisphere's letter, which alone carries the
// sign. A latitude of -33.856 has 33 full degrees and 0.856 * 60 minutes, so it becomes
// 33,51.360000S. Zero counts as N or E.
QString xmpCoordinate(double degrees, bool latitude)
{
    const double whole = std::abs(degrees);
    const int full = int(std::floor(whole));
    const double minutes = (whole - full) * 60;
    const QChar hemisphere = latitude ? (degrees < 0 ? u'S' : u'N') : (degrees < 0 ? u'W' : u'E');
    return QStringLiteral("%1,%2%3").arg(full).arg(minutes, 0, 'f', 6).arg(hemisphere);
}

// Appended to the whole name, so photo.jpg gets photo.jpg.xmp and photos that differ only in
// extension keep separate sidecars.
QString sidecarPath(const QString &photoPath)
{
    return photoPath + QStringLiteral(".xmp");
}

// Returns nothing when the old packet is unreadable, encoding fails or exiv2 throws, so that the
// caller can tell this from a packet and leave the old file alone.
std::optional<QByteArray> mergedSidecar(const QByteArray &existing, const PhotoDetails &details,
                                        const QString &photoPage)
{
    initializeOnce();
    try {
        Exiv2::XmpData xmp;
        if (!readPacket(existing, xmp))
            return std::nullopt;
        setDetails(xmp, details, photoPage);
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
            return std::nullopt;
        return QByteArray::fromStdString(packet);
    } catch (const std::exception &error) {
        qCDebug(jobLog).noquote() << "no sidecar:" << error.what();
        return std::nullopt;
    }
}

QByteArray xmpSidecar(const PhotoDetails &details, const QString &photoPage)
{
    // A failure becomes an empty array, which saveSidecar takes as nothing to write.
    return mergedSidecar(QByteArray(), details, photoPage).value_or(QByteArray());
}

// NotUpdated means that something at the path was left as it is; NotSaved covers the other
// failures, a failed replacement among them.
SidecarEnd saveSidecar(const PhotoFiles &files, const QString &path, const PhotoDetails &details,
                       const QString &photoPage)
{
    const FileAtPath there = files.readFile(path, MaxSidecarBytes);
    std::optional<QByteArray> packet;
    switch (there.kind) {
    case FileAtPath::Kind::NotAFile:
        return SidecarEnd::NotSaved;
    case FileAtPath::Kind::Unreadable:
        return SidecarEnd::NotUpdated;
    case FileAtPath::Kind::Nothing:
        packet = xmpSidecar(details, photoPage);
        break;
    case FileAtPath::Kind::File:
        // One the user made read-only is theirs to keep, as a read-only photo is.
        if (!files.canReplace(path))
            return SidecarEnd::NotUpdated;
        packet = mergedSidecar(there.bytes, details, photoPage);
        if (!packet)
            return SidecarEnd::NotUpdated;
        break;
    }
    // Every case above has returned or set packet, so it can be dereferenced here. An empty one
    // must not go further, or it would leave a file without content.
    if (packet->isEmpty())
        return SidecarEnd::NotSaved;
    // With no ownership to keep, the packet is simply written whole.
    if (!there.ownership)
        return files.writeWhole(path, *packet) ? SidecarEnd::Saved : SidecarEnd::NotSaved;
    // The merged sidecar is the old one's as much as its content: its owner's and its mode.
    switch (files.replaceKeeping(path, *packet, *there.ownership)) {
    case PhotoFiles::Replacement::Done:
        return SidecarEnd::Saved;
    case PhotoFiles::Replacement::OwnerRefused:
        return SidecarEnd::NotUpdated; // another's sidecar is not taken from them
    case PhotoFiles::Replacement::Failed:
        break;
    }
    return SidecarEnd::NotSaved;
}

} // namespace Shutterhoard
