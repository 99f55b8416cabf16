#include "ApiAnswer.h"

#include "ApiEnvelope.h"
#include "PhotoAddress.h"
#include "VideoStreams.h"

#include <array>
#include <cstring>

namespace Shutterhoard {

namespace {

// The size keys of the API's extras, as the page's model names them too.
constexpr std::array<QByteArrayView, 18> SizeKeys = {
    "sq", "q", "t", "s", "n", "w", "m", "z", "c", "l", "h", "k", "3k", "4k", "f", "5k", "6k", "o"};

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

std::optional<ListedPhoto> readPhoto(JsonCursor &json, PhotoDetails *details)
{
    // Texts are read as texts, each made once: a JSON value of a text costs a copy or two more.
    QString photoId;
    QString secret;
    ListedMedia media = ListedMedia::Photo;
    std::array<ListedSize, SizeKeys.size()> sizes{};
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key.size() == 2 && key[0] == 'i' && key[1] == 'd') {
            photoId = json.isStringNext() ? listedId(json.readText()) : listedId(json.readValue());
        } else if (key.size() == 6 && key[0] == 's' && startsWith(key, "secret")) {
            secret = json.readText();
        } else if (key == "media") {
            media =
                json.isStringNext() ? mediaNamed(json.readText()) : listedMedia(json.readValue());
        } else if (details && readDetailMember(key, json, *details)) {
            continue;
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
    if (photoId.isEmpty())
        return std::nullopt;
    QList<ListedSize> offered;
    offered.reserve(qsizetype(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        ListedSize &size = sizes[i];
        if (size.address.size() > MaxPhotoAddressLength || !isWebAddress(size.address))
            continue;
        size.original = SizeKeys[i] == "o";
        offered.append(std::move(size));
    }
    std::optional<ListedPhoto> photo = listedPhoto(photoId, secret, std::move(offered));
    if (photo)
        photo->media = media;
    return photo;
}

// A listing's members: its paging and its photos.
struct Listing
{
    bool photosListed = false; // "photo" was an array
    bool withDetails = false;
    Paging paging;
    QList<ListedPhoto> photos;
    QList<PhotoDetails> details;
};

void readListing(JsonCursor &json, GoOnAsker &asker, Listing &listing)
{
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "photo" && json.isArrayNext()) {
            listing.photosListed = true;
            json.enterArray();
            while (asker.goesOn() && json.nextItem()) {
                PhotoDetails details;
                if (!json.isObjectNext()) {
                    json.skipValue();
                } else if (std::optional<ListedPhoto> photo =
                               readPhoto(json, listing.withDetails ? &details : nullptr)) {
                    listing.photos.append(std::move(*photo));
                    if (listing.withDetails)
                        listing.details.append(std::move(details));
                }
            }
        } else if (key == "photo") {
            listing.photosListed = false;
            json.skipValue();
        } else if (!listing.paging.take(key, json)) {
            json.skipValue();
        }
    }
}

} // namespace

QString apiListingExtras(bool details)
{
    QStringList extras;
    for (const QByteArrayView key : SizeKeys)
        extras.append(QStringLiteral("url_") + QString::fromLatin1(key));
    extras += {QStringLiteral("original_format"), QStringLiteral("media")};
    if (details)
        extras += {QStringLiteral("description"), QStringLiteral("license"),
                   QStringLiteral("date_upload"), QStringLiteral("date_taken"),
                   QStringLiteral("owner_name"),  QStringLiteral("tags"),
                   QStringLiteral("geo"),         QStringLiteral("path_alias")};
    return extras.join(u',');
}

ApiAnswer readListingAnswer(QByteArrayView bytes, QByteArrayView wrapper,
                            const std::function<bool()> &goOn, bool details)
{
    GoOnAsker asker(goOn);
    Listing listing;
    const auto read = [&](JsonCursor &json) {
        listing = Listing{};
        listing.withDetails = details;
        readListing(json, asker, listing);
        return listing.photosListed;
    };
    ApiAnswer answer = readWrappedAnswer(
        bytes, {wrapper, read, QStringLiteral("no list of photos"), &listing.paging}, &asker);
    if (answer.stat == ApiAnswer::Stat::Ok) {
        answer.photos = std::move(listing.photos);
        answer.details = std::move(listing.details);
    }
    return answer;
}

} // namespace Shutterhoard
