/*
 * Turns the JSON members that describe a photo into a PhotoDetails and derives from it what is
 * shown or saved: page address, licence, dates and XML text. A caller walks a photo's entry with a
 * JsonCursor and hands each key to readDetailMember, which reads the value through the small
 * helpers above it. Unreadable numbers become fallback values, which the later functions take as
 * "not told". Those functions only read the finished details and keep no state, so they may be
 * called in any order.
 */
#include "PhotoDetails.h"

#include "JsonCursor.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace Shutterhoard {

namespace {

// Its 19 characters also serve as the length that takenLocal demands of a date.
constexpr QStringView TakenFormat = u"yyyy-MM-dd HH:mm:ss";

// The site's own licences; newer ids exist, and an unknown one names none.
const std::array<Licence, 11> Licences = {{
    {QStringLiteral("All Rights Reserved"), QString()},
    {QStringLiteral("CC BY-NC-SA 2.0"),
     QStringLiteral("https://creativecommons.org/licenses/by-nc-sa/2.0/")},
    {QStringLiteral("CC BY-NC 2.0"),
     QStringLiteral("https://creativecommons.org/licenses/by-nc/2.0/")},
    {QStringLiteral("CC BY-NC-ND 2.0"),
     QStringLiteral("https://creativecommons.org/licenses/by-nc-nd/2.0/")},
    {QStringLiteral("CC BY 2.0"), QStringLiteral("https://creativecommons.org/licenses/by/2.0/")},
    {QStringLiteral("CC BY-SA 2.0"),
     QStringLiteral("https://creativecommons.org/licenses/by-sa/2.0/")},
    {QStringLiteral("CC BY-ND 2.0"),
     QStringLiteral("https://creativecommons.org/licenses/by-nd/2.0/")},
    {QStringLiteral("No known copyright restrictions"),
     QStringLiteral("https://www.flickr.com/commons/usage/")},
    {QStringLiteral("United States Government Work"),
     QStringLiteral("http://www.usa.gov/copyright.shtml")},
    {QStringLiteral("CC0 1.0 Universal Public Domain Dedication"),
     QStringLiteral("https://creativecommons.org/publicdomain/zero/1.0/")},
    {QStringLiteral("Public Domain Mark 1.0"),
     QStringLiteral("https://creativecommons.org/publicdomain/mark/1.0/")},
}};

// A whole number as the API writes it, a number or a text of one.
std::optional<qint64> wholeNumber(JsonCursor &json)
{
    // The bound of 1e15 lies below 2^53, so the double still holds each whole number exactly and
    // the cast to qint64 neither rounds nor overflows: 1745596418 passes, 12.5 and 1e16 give
    // nothing.
    const std::optional<double> number = json.readNumber();
    if (!number || !std::isfinite(*number) || *number != std::floor(*number) ||
        std::abs(*number) > 1e15)
        return std::nullopt;
    return qint64(*number);
}

// A description comes as {"_content": "…"}, and so does flickr.photos.getInfo's title.
QString readContent(JsonCursor &json)
{
    // A bare text is accepted too, so one reader serves both forms of a title.
    if (!json.isObjectNext())
        return json.readText();
    QString content;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        // Each value must be read or skipped before nextMember is called again. An object without
        // "_content" leaves the text empty.
        if (key == "_content")
            content = json.readText();
        else
            json.skipValue();
    }
    return content;
}

// Not a number stands for a missing, unreadable or out-of-range value: 91 against a limit of 90 is
// dropped rather than clamped, and hasPlace then refuses the place.
double coordinate(JsonCursor &json, double limit)
{
    const std::optional<double> number = json.readNumber();
    return number && std::isfinite(*number) && std::abs(*number) <= limit
               ? *number
               : std::numeric_limits<double>::quiet_NaN();
}

// The camera's clock reading with no zone of its own; invalid when the date is marked unknown, has
// another length or does not parse. Both date functions below start from it and test isValid.
QDateTime takenLocal(const PhotoDetails &details)
{
    if (details.takenUnknown || details.taken.size() != TakenFormat.size())
        return {};
    return QDateTime::fromString(details.taken, TakenFormat.toString());
}

} // namespace

bool PhotoDetails::hasPlace() const
{
    // The ranges are tested again because the fields are public and may be set without coordinate.
    // Only both values at zero mean no place: latitude 0 with longitude 10 is one.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 &&
           std::abs(longitude) <= 180 && (latitude != 0 || longitude != 0);
}

bool PhotoDetails::isEmpty() const
{
    // The NSID, the path alias, the granularity and the unknown flag do not count, so details
    // holding nothing else are empty, and harvestPage does not keep them.
    return title.isEmpty() && description.isEmpty() && tags.isEmpty() && owner.isEmpty() &&
           licence < 0 && taken.isEmpty() && uploaded < 0 && !hasPlace();
}

// True means that the member's value has been consumed, even if it was unreadable. On false the
// cursor still stands before the value, and the caller must read or skip it.
bool readDetailMember(QByteArrayView key, JsonCursor &json, PhotoDetails &details)
{
    if (key == "title") {
        details.title = readContent(json);
    } else if (key == "description") {
        details.description = readContent(json);
    } else if (key == "tags") {
        details.tags = json.readText().split(u' ', Qt::SkipEmptyParts);
    } else if (key == "ownername") {
        details.owner = json.readText();
    } else if (key == "owner") {
        details.ownerId = json.readText();
    } else if (key == "pathalias") {
        details.pathAlias = json.readText();
    } else if (key == "license") {
        const std::optional<qint64> id = wholeNumber(json);
        // The bound keeps the cast to int in range, not the id within the table: 12 is stored as
        // 12, and licenceOf then finds no licence for it.
        details.licence = id && *id >= 0 && *id < 1000 ? int(*id) : -1;
    } else if (key == "datetaken") {
        details.taken = json.readText();
    } else if (key == "datetakengranularity") {
        // Clamped before the cast to int: 250 becomes 99, for which xmpTakenDate writes no date. A
        // value that cannot be read counts as 0, the exact date.
        details.takenGranularity =
            int(qBound<qint64>(0, wholeNumber(json).value_or(0), qint64(99)));
    } else if (key == "datetakenunknown") {
        details.takenUnknown = wholeNumber(json).value_or(0) != 0;
    } else if (key == "dateupload") {
        details.uploaded = wholeNumber(json).value_or(-1);
    } else if (key == "latitude") {
        details.latitude = coordinate(json, 90);
    } else if (key == "longitude") {
        details.longitude = coordinate(json, 180);
    } else {
        return false;
    }
    return true;
}

QString photoPageAddress(const QString &sitePrefix, quint64 id, const PhotoDetails &details,
                         const QString &member)
{
    // Only a name that stays one part of the address.
    const auto usable = [](const QString &part) {
        // A slash, a question mark or a space would change the address's structure, and "." or
        // ".." would be resolved as a step in the path. Letters and digits of any script pass.
        return !part.isEmpty() && part.size() <= 64 &&
               std::all_of(part.begin(), part.end(),
                           [](QChar c) {
                               return c.isLetterOrNumber() || c == u'@' || c == u'_' || c == u'-' ||
                                      c == u'.';
                           }) &&
               part != u"." && part != u"..";
    };
    // A name that fails the test is passed over like an empty one. With no alias, the NSID "1@N02"
    // and the id 42, the prefix is followed by "photos/1@N02/42/"; the prefix must bring its own
    // closing slash.
    for (const QString &owner : {details.pathAlias, details.ownerId, member}) {
        if (usable(owner))
            return sitePrefix + QStringLiteral("photos/") + owner + u'/' + QString::number(id) +
                   u'/';
    }
    return QString();
}

std::optional<Licence> licenceOf(int id)
{
    // The id is the position in Licences, so the table's order must stay: id 4 is CC BY 2.0. The
    // test comes before the cast, which would turn a negative id into a huge index.
    if (id < 0 || id >= int(Licences.size()))
        return std::nullopt;
    return Licences[std::size_t(id)];
}

QString xmpTakenDate(const PhotoDetails &details)
{
    const QDateTime taken = takenLocal(details);
    if (!taken.isValid())
        return QString();
    // Writes only as much of the date as is known, since the stored text has a full date and time
    // even for a month or a year. A granularity not listed here gives no date.
    switch (details.takenGranularity) {
    case 0:
        return taken.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case 4:
        return taken.toString(QStringLiteral("yyyy-MM"));
    case 6:
    case 8:
        return taken.toString(QStringLiteral("yyyy"));
    default:
        return QString();
    }
}

std::optional<QDateTime> photoFileTime(const PhotoDetails &details, const QDateTime &now)
{
    const auto plausible = [&now](const QDateTime &time) {
        // Validity is asked first, as an invalid time has no meaningful seconds to compare.
        return time.isValid() && time.toSecsSinceEpoch() >= 0 && time <= now;
    };
    QDateTime taken = takenLocal(details);
    // A date known only to the month or year would give the file a made-up day, so it goes on to
    // the upload time instead.
    if (details.takenGranularity == 0 && taken.isValid()) {
        // Sets the zone without moving the clock reading: 15:53:38 stays 15:53:38, now in the
        // computer's zone. A date before 1970 or after now falls through to the upload.
        taken.setTimeZone(QTimeZone::systemTimeZone());
        if (plausible(taken))
            return taken;
    }
    if (details.uploaded >= 0) {
        const QDateTime uploaded =
            QDateTime::fromSecsSinceEpoch(details.uploaded, QTimeZone::utc());
        if (plausible(uploaded))
            return uploaded;
    }
    return std::nullopt;
}

QString toXmlCharacters(const QString &text)
{
    QString safe = text;
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const char16_t c = safe.at(i).unicode();
        // Judges one UTF-16 unit at a time. Each forbidden unit is replaced by exactly one other,
        // so the length and the positions still to come do not shift.
        bool allowed = c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
        if (QChar::isHighSurrogate(c)) {
            // A high surrogate is kept only with a low one right behind it; at the end of the text
            // it is alone.
            allowed = i + 1 < safe.size() && safe.at(i + 1).isLowSurrogate();
            if (allowed) {
                ++i; // the pair is one character
                continue;
            }
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            // Reached only by a low surrogate without its high one, because a whole pair has been
            // stepped over above.
            allowed = false;
        }
        if (!allowed)
            safe[i] = QChar::ReplacementCharacter;
    }
    return safe;
}

} // namespace Shutterhoard
