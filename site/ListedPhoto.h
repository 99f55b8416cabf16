#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Shutterhoard {

// What a listed item is: a photo, a video (whose sizes are its still frames, never saved in its
// place), or of a kind the listing names otherwise, saved as neither.
enum class ListedMedia : quint8 { Photo, Video, Other };

// A photo as a listing of the site gives it (the page's model or the site's API): its id, the
// name it is saved under (without the extension) and the addresses of its sizes, largest first.
struct ListedPhoto
{
    quint64 id = 0;
    QString name;
    QStringList sizes;
    ListedMedia media = ListedMedia::Photo;
    // Offered without its original and at 1,024 pixels at most on its long side: the most the
    // site gives out of a free member's photo (since May 2025), which lists nothing larger.
    bool atSiteLimit = false;
};

// The long side of the size the site gives free members' photos at, at most.
inline constexpr double SiteLimitPixels = 1024;

// One stream of a video as the site gives it: its type ("orig", "1080p", ...) and its signed
// address.
struct VideoStream
{
    QString type;
    QString address;
};

inline constexpr qsizetype MaxListedSizes = 32;

// One size as a listing offers it.
struct ListedSize
{
    QString address;
    double width = 0;
    double height = 0;
    bool original = false; // the owner's own file, better than a re-encoded copy of its size
};

// Largest first by pixels and, among sizes of equal pixels, the original first; each address
// once, at most MaxListedSizes.
QStringList orderedSizes(QList<ListedSize> sizes);

// A number as listings write it, a JSON number or a text of one ("612"); nothing otherwise.
std::optional<double> listedNumber(const QJsonValue &value);

// A photo id as listings write it, a text of digits or a whole number; empty otherwise.
QString listedId(const QJsonValue &id);
// The same for an id written as a text.
QString listedId(const QString &id);

// The photo of a listed id, named "<id>_<secret>" as its thumbnail would be, and whether it is
// offered at the site's limit alone; nothing without any size. A secret that is not letters
// and digits is left out of the name.
std::optional<ListedPhoto> listedPhoto(const QString &id, const QString &secret,
                                       QList<ListedSize> sizes);

} // namespace Shutterhoard
