/*
 * Turns the raw bytes of an API reply into an ApiAnswer. Both readers first pass the bytes to
 * answerObject, which unwraps and parses them and records the reply's stat, and they go on only
 * when that is Ok. A reply that says ok but lacks a needed field is then marked Unreadable with a
 * reason. One table of size fields serves both the request's extras and the reading of photos, so
 * the sizes asked for are the sizes looked for.
 */
#include "ApiAnswer.h"

#include "GalleryIdentity.h"
#include "PhotoAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Shutterhoard {

namespace {

// The size keys of the API's extras, as the page's model names them too.
constexpr QStringView SizeKeys[] = {u"sq", u"q", u"t", u"s",  u"n",  u"w", u"m",  u"z",  u"c",
                                    u"l",  u"h", u"k", u"3k", u"4k", u"f", u"5k", u"6k", u"o"};
// Below 2^53, about 9.007e15, so a double holds every whole number up to it exactly and the cast
// to qint64 cannot overflow.
constexpr double LargestCount = 1e15;

struct SizeFields
{
    QString url;
    QString width;
    QString height;
    bool original;
};

// The member names of each size, made once: a listing reads them for every photo.
const QList<SizeFields> &sizeFields()
{
    // Key 3k, for instance, gives url_3k, width_3k and height_3k; only o is marked as the
    // original.
    static const QList<SizeFields> fields = [] {
        QList<SizeFields> made;
        for (const QStringView key : SizeKeys)
            made.append({QStringLiteral("url_") + key.toString(),
                         QStringLiteral("width_") + key.toString(),
                         QStringLiteral("height_") + key.toString(), key == u"o"});
        return made;
    }();
    return fields;
}
constexpr QByteArrayView Callback = "jsonFlickrApi(";

// The JSON object of an answer, also when the site wrapped it in its callback.
QJsonObject answerObject(QByteArrayView bytes, ApiAnswer &answer)
{
    bytes = bytes.trimmed();
    // The prefix includes the opening parenthesis, and the semicolon is cut before the closing one
    // because it stands last: jsonFlickrApi({"stat":"ok"}); becomes {"stat":"ok"}.
    if (bytes.startsWith(Callback)) {
        bytes = bytes.sliced(Callback.size());
        if (bytes.endsWith(';'))
            bytes.chop(1);
        if (bytes.endsWith(')'))
            bytes.chop(1);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    // Only the reason is set here; stat keeps the value the answer was created with.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        answer.reason = QStringLiteral("not a JSON object");
        return {};
    }
    const QJsonObject object = document.object();
    const QString stat = object.value(u"stat").toString();
    if (stat == u"ok") {
        answer.stat = ApiAnswer::Stat::Ok;
    } else if (stat == u"fail") {
        answer.stat = ApiAnswer::Stat::Fail;
        // Bounded while still a double, because casting one beyond int's range is undefined: 5e12
        // becomes 1000000, and a missing code becomes -1.
        answer.code = int(qBound(-1.0, listedNumber(object.value(u"code")).value_or(-1), 1e6));
        answer.reason = object.value(u"message").toString().left(200);
    } else {
        answer.reason = QStringLiteral("no stat");
    }
    return object;
}

// A count of the answer: a whole, bounded number, or nothing.
std::optional<qint64> countOf(const QJsonValue &value)
{
    const std::optional<double> number = listedNumber(value);
    // Tested before the cast, so 1e300 gives nothing instead of an undefined value.
    if (!number || *number < -LargestCount || *number > LargestCount)
        return std::nullopt;
    return qint64(*number);
}

std::optional<ListedPhoto> photoOf(const QJsonObject &entry)
{
    // Without an id the entry is dropped, whatever else it holds.
    const QString id = listedId(entry.value(u"id"));
    if (id.isEmpty())
        return std::nullopt;
    QList<ListedSize> sizes;
    // An unusable address costs only that size, not the photo. A missing width or height is
    // recorded as 0.
    for (const SizeFields &fields : sizeFields()) {
        const QString address = entry.value(fields.url).toString();
        if (address.size() > MaxPhotoAddressLength || !isWebAddress(address))
            continue;
        sizes.append({address, listedNumber(entry.value(fields.width)).value_or(0),
                      listedNumber(entry.value(fields.height)).value_or(0), fields.original});
    }
    return listedPhoto(id, entry.value(u"secret"), std::move(sizes));
}

// Overrides the Ok that answerObject recorded; fields already filled stay as they are.
ApiAnswer unreadable(ApiAnswer answer, const QString &reason)
{
    answer.stat = ApiAnswer::Stat::Unreadable;
    answer.reason = reason;
    return answer;
}

} // namespace

QString apiListingExtras()
{
    QStringList extras;
    for (const SizeFields &fields : sizeFields())
        extras.append(fields.url);
    // The result is one comma-separated value that begins "url_sq,url_q" and ends
    // "original_format,media".
    return (extras + QStringList{QStringLiteral("original_format"), QStringLiteral("media")})
        .join(u',');
}

ApiAnswer readListingAnswer(QByteArrayView bytes)
{
    ApiAnswer answer;
    const QJsonObject object = answerObject(bytes, answer);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    const QJsonValue set = object.value(u"photoset");
    // The listing sits under "photoset" or under "photos". With neither, this is an empty object,
    // which the array test below turns into an unreadable answer.
    const QJsonObject listing =
        set.isObject() ? set.toObject() : object.value(u"photos").toObject();
    const QJsonValue photos = listing.value(u"photo");
    const std::optional<qint64> page = countOf(listing.value(u"page"));
    const std::optional<qint64> pages = countOf(listing.value(u"pages"));
    const std::optional<qint64> total = countOf(listing.value(u"total"));
    if (!photos.isArray())
        return unreadable(answer, QStringLiteral("no list of photos"));
    // A total of 0 passes, so an empty listing is a valid answer.
    if (!page || !pages || !total || *total < 0)
        return unreadable(answer, QStringLiteral("no page, pages or total"));
    answer.page = *page;
    answer.pages = *pages;
    answer.total = *total;
    const std::optional<qint64> perPage = countOf(listing.value(u"perpage"));
    // The page size is optional: one that is missing or outside 1 to 500 leaves the answer's
    // default in place.
    if (perPage && *perPage >= 1 && *perPage <= 500)
        answer.perPage = *perPage;
    for (const QJsonValue &entry : photos.toArray()) {
        // Entries photoOf rejects are skipped, so photos may hold fewer than the site listed; the
        // counts above remain the site's own.
        if (std::optional<ListedPhoto> photo = photoOf(entry.toObject()))
            answer.photos.append(std::move(*photo));
    }
    return answer;
}

ApiAnswer readLookupAnswer(QByteArrayView bytes)
{
    ApiAnswer answer;
    const QJsonObject object = answerObject(bytes, answer);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    // A missing user or id yields an empty string here, not an error, and isNsid judges the
    // result.
    const QString nsid = object.value(u"user").toObject().value(u"id").toString();
    if (!isNsid(nsid))
        return unreadable(answer, QStringLiteral("no member's NSID"));
    answer.nsid = nsid;
    return answer;
}

} // namespace Shutterhoard
