#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace Shutterhoard {

class JsonCursor;

// What the site tells of a photo beside its sizes (the API's extras, flickr.photos.getInfo, a
// page's model), kept as outside input: texts as given, numbers only where they are readable.
struct PhotoDetails
{
    QString title;
    QString description;
    QStringList tags;
    QString owner;     // the owner's name
    QString ownerId;   // the owner's NSID
    QString pathAlias; // the owner's part of the photo page's address, where the owner chose one
    int licence = -1;  // the site's licence id; -1 when none or unreadable
    QString taken;     // as the site writes it ("2025-04-25 15:53:38"), the camera's local time
    int takenGranularity = 0; // 0 exact, 4 a month, 6 a year, 8 about a year
    bool takenUnknown = false;
    qint64 uploaded = -1; // Unix seconds
    // Not a number when not told or unreadable: a place needs both.
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double longitude = std::numeric_limits<double>::quiet_NaN();

    // A place on the earth that is not 0, 0 (the site's word for none).
    bool hasPlace() const;
    bool isEmpty() const;
};

// The details of a gallery's photos, by photo id.
using DetailsBook = QHash<quint64, PhotoDetails>;

// The photo's page on the site: under the owner's path alias, else the owner's NSID, else the
// member the gallery belongs to; empty when none is known.
QString photoPageAddress(const QString &sitePrefix, quint64 id, const PhotoDetails &details,
                         const QString &member);

// Takes a member of one of the API's photo entries into the details when it is one of the
// extras that carry them; false for any other member, which the caller then reads or skips.
bool readDetailMember(QByteArrayView key, JsonCursor &json, PhotoDetails &details);

struct Licence
{
    QString name;
    QString address; // empty where the licence has none
};

// The licences the site lists by id; nothing for any other id.
std::optional<Licence> licenceOf(int id);

// The date taken as XMP writes it: "2025-04-25T15:53:38" when exact, "2025-04" for a month,
// "2025" for a year; empty when unknown or unreadable.
QString xmpTakenDate(const PhotoDetails &details);

// The time a saved photo's file carries: the date taken when exact (read in the computer's time
// zone, as photo managers read a camera's), else the upload; nothing when neither lies between
// 1970 and now.
std::optional<QDateTime> photoFileTime(const PhotoDetails &details, const QDateTime &now);

// A text as an XML document may hold it: characters XML forbids (control characters but tab
// and line breaks, lone surrogates, U+FFFE and U+FFFF) become U+FFFD.
QString toXmlCharacters(const QString &text);

} // namespace Shutterhoard
