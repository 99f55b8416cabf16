#include "ApiAnswer.h"

#include "GalleryIdentity.h"
#include "GoOnAsker.h"
#include "JsonCursor.h"
#include "PhotoAddress.h"

#include <array>
#include <cstring>

namespace Shutterhoard {

namespace {

// The size keys of the API's extras, as the page's model names them too.
constexpr std::array<QByteArrayView, 18> SizeKeys = {
    "sq", "q", "t", "s", "n", "w", "m", "z", "c", "l", "h", "k", "3k", "4k", "f", "5k", "6k", "o"};
constexpr double LargestCount = 1e15;
constexpr QByteArrayView Callback = "jsonFlickrApi(";

// The size a member of a photo entry belongs to, and which of its fields it is.
struct SizeField
{
    int size = -1;
    enum { Url, Width, Height } field = Url;
};

bool startsWith(QByteArrayView text, QByteArrayView start)
{
    return text.size() >= start.size() && std::memcmp(text.data(), start.data(), start.size()) == 0;
}

// Photo entries hold dozens of members: told apart by their first letter before any comparison.
SizeField sizeFieldOf(QByteArrayView key)
{
    SizeField found;
    if (key.isEmpty())
        return found;
    QByteArrayView size;
    if (key[0] == 'u' && startsWith(key, "url_")) {
        size = key.sliced(4);
    } else if (key[0] == 'w' && startsWith(key, "width_")) {
        size = key.sliced(6);
        found.field = SizeField::Width;
    } else if (key[0] == 'h' && startsWith(key, "height_")) {
        size = key.sliced(7);
        found.field = SizeField::Height;
    } else {
        return found;
    }
    for (std::size_t i = 0; i < SizeKeys.size(); ++i) {
        const QByteArrayView known = SizeKeys[i];
        if (size.size() == known.size() && size[0] == known[0] &&
            std::memcmp(size.data(), known.data(), known.size()) == 0) {
            found.size = int(i);
            break;
        }
    }
    return found;
}

// A count of the answer: a whole, bounded number, or nothing.
std::optional<qint64> countOf(const QJsonValue &value)
{
    const std::optional<double> number = listedNumber(value);
    if (!number || *number < -LargestCount || *number > LargestCount)
        return std::nullopt;
    return qint64(*number);
}

std::optional<ListedPhoto> readPhoto(JsonCursor &json)
{
    QJsonValue id;
    QJsonValue secret;
    std::array<ListedSize, SizeKeys.size()> sizes{};
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key.size() == 2 && key[0] == 'i' && key[1] == 'd') {
            id = json.readValue();
        } else if (key.size() == 6 && key[0] == 's' && startsWith(key, "secret")) {
            secret = json.readValue();
        } else if (const SizeField field = sizeFieldOf(key); field.size >= 0) {
            ListedSize &size = sizes[std::size_t(field.size)];
            if (field.field == SizeField::Url)
                size.address = json.readText();
            else
                (field.field == SizeField::Width ? size.width : size.height) =
                    json.readNumber().value_or(0);
        } else {
            json.skipValue();
        }
    }
    const QString photoId = listedId(id);
    if (photoId.isEmpty())
        return std::nullopt;
    QList<ListedSize> offered;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        ListedSize &size = sizes[i];
        if (size.address.size() > MaxPhotoAddressLength || !isWebAddress(size.address))
            continue;
        size.original = SizeKeys[i] == "o";
        offered.append(std::move(size));
    }
    return listedPhoto(photoId, secret, std::move(offered));
}

struct Listing
{
    bool photosListed = false; // "photo" was an array
    QJsonValue page;
    QJsonValue pages;
    QJsonValue perPage;
    QJsonValue total;
    QList<ListedPhoto> photos;
};

Listing readListing(JsonCursor &json, GoOnAsker &asker)
{
    Listing listing;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "photo" && json.isArrayNext()) {
            listing.photosListed = true;
            json.enterArray();
            while (asker.goesOn() && json.nextItem()) {
                if (!json.isObjectNext())
                    json.skipValue();
                else if (std::optional<ListedPhoto> photo = readPhoto(json))
                    listing.photos.append(std::move(*photo));
            }
        } else if (key == "photo") {
            listing.photosListed = false;
            json.skipValue();
        } else if (key == "page") {
            listing.page = json.readValue();
        } else if (key == "pages") {
            listing.pages = json.readValue();
        } else if (key == "perpage") {
            listing.perPage = json.readValue();
        } else if (key == "total") {
            listing.total = json.readValue();
        } else {
            json.skipValue();
        }
    }
    return listing;
}

// Everything an answer of any method may hold.
struct Answer
{
    QJsonValue stat;
    QJsonValue code;
    QJsonValue message;
    std::optional<Listing> photoset;
    std::optional<Listing> photos;
    QJsonValue userId;
};

void readUser(JsonCursor &json, Answer &answer)
{
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "id")
            answer.userId = json.readValue();
        else
            json.skipValue();
    }
}

// The answer's members, also when the site wrapped it in its callback; with its stat.
ApiAnswer readAnswer(QByteArrayView bytes, Answer &answer, GoOnAsker &asker)
{
    bytes = bytes.trimmed();
    if (bytes.startsWith(Callback)) {
        bytes = bytes.sliced(Callback.size());
        if (bytes.endsWith(';'))
            bytes.chop(1);
        if (bytes.endsWith(')'))
            bytes.chop(1);
    }
    ApiAnswer read;
    JsonCursor json(bytes);
    if (!json.isObjectNext()) {
        read.reason = QStringLiteral("not a JSON object");
        return read;
    }
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "stat")
            answer.stat = json.readValue();
        else if (key == "code")
            answer.code = json.readValue();
        else if (key == "message")
            answer.message = json.readValue();
        else if ((key == "photoset" || key == "photos") && json.isObjectNext())
            (key == "photoset" ? answer.photoset : answer.photos) = readListing(json, asker);
        else if (key == "user" && json.isObjectNext())
            readUser(json, answer);
        else
            json.skipValue();
    }
    if (asker.stopped()) {
        read.reason = QStringLiteral("stopped while it was read");
        return read;
    }
    if (!json.endsWell()) {
        read.reason = QStringLiteral("not a JSON object");
        return read;
    }
    const QString stat = answer.stat.toString();
    if (stat == u"ok") {
        read.stat = ApiAnswer::Stat::Ok;
    } else if (stat == u"fail") {
        read.stat = ApiAnswer::Stat::Fail;
        read.code = int(qBound(-1.0, listedNumber(answer.code).value_or(-1), 1e6));
        read.reason = answer.message.toString().left(200);
    } else {
        read.reason = QStringLiteral("no stat");
    }
    return read;
}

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
    for (const QByteArrayView key : SizeKeys)
        extras.append(QStringLiteral("url_") + QString::fromLatin1(key));
    return (extras + QStringList{QStringLiteral("original_format"), QStringLiteral("media")})
        .join(u',');
}

ApiAnswer readListingAnswer(QByteArrayView bytes, const std::function<bool()> &goOn)
{
    Answer members;
    GoOnAsker asker(goOn);
    ApiAnswer answer = readAnswer(bytes, members, asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    std::optional<Listing> &listing = members.photoset ? members.photoset : members.photos;
    if (!listing || !listing->photosListed)
        return unreadable(answer, QStringLiteral("no list of photos"));
    const std::optional<qint64> page = countOf(listing->page);
    const std::optional<qint64> pages = countOf(listing->pages);
    const std::optional<qint64> total = countOf(listing->total);
    if (!page || !pages || !total || *total < 0)
        return unreadable(answer, QStringLiteral("no page, pages or total"));
    answer.page = *page;
    answer.pages = *pages;
    answer.total = *total;
    const std::optional<qint64> perPage = countOf(listing->perPage);
    if (perPage && *perPage >= 1 && *perPage <= 500)
        answer.perPage = *perPage;
    answer.photos = std::move(listing->photos);
    return answer;
}

ApiAnswer readLookupAnswer(QByteArrayView bytes)
{
    Answer members;
    GoOnAsker asker(nullptr);
    ApiAnswer answer = readAnswer(bytes, members, asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    const QString nsid = members.userId.toString();
    if (!isNsid(nsid))
        return unreadable(answer, QStringLiteral("no member's NSID"));
    answer.nsid = nsid;
    return answer;
}

} // namespace Shutterhoard
