// The answers of the API's lookups, a member's list of albums and one photo's sizes.
#include "ApiAnswer.h"
#include "ApiEnvelope.h"
#include "GalleryIdentity.h"
#include "PhotoAddress.h"
#include "VideoStreams.h"

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr qsizetype MaxTitleCharacters = 10000;
constexpr qsizetype MaxIdCharacters = 64;

} // namespace

// The text of a member that the site writes as {"_content": "..."}, or as a plain string.
QString contentText(JsonCursor &json)
{
    if (!json.isObjectNext())
        return json.readText();
    QString text;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "_content")
            text = json.readText();
        else
            json.skipValue();
    }
    return text;
}

// A gallery's long id, "<owner part>-<id>": letters, digits, "@" and "-" only.
bool isGalleryId(const QString &text)
{
    return !text.isEmpty() && text.size() <= MaxIdCharacters &&
           std::all_of(text.begin(), text.end(),
                       [](QChar c) { return isAsciiLetterOrDigit(c) || c == u'-' || c == u'@'; });
}

std::optional<ListedAlbum> readAlbum(JsonCursor &json)
{
    ListedAlbum album;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "id")
            album.id = listedId(json.readValue());
        else if (key == "title")
            album.title = contentText(json).left(MaxTitleCharacters);
        else
            json.skipValue();
    }
    if (album.id.isEmpty()) // listedId gives digits or nothing
        return std::nullopt;
    return album;
}

namespace {

struct AlbumList
{
    bool listed = false; // "photoset" was an array
    Paging paging;
    QList<ListedAlbum> albums;
};

void readAlbumList(JsonCursor &json, AlbumList &list)
{
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "photoset" && json.isArrayNext()) {
            list.listed = true;
            json.enterArray();
            while (json.nextItem()) {
                if (!json.isObjectNext())
                    json.skipValue();
                else if (std::optional<ListedAlbum> album = readAlbum(json))
                    list.albums.append(std::move(*album));
            }
        } else if (!list.paging.take(key, json)) {
            json.skipValue();
        }
    }
}

// The photo's regular secret, from the address of a size below 1600 pixels:
// ".../<id>_<secret>[_<size>].<ext>".
QString secretOf(const QString &address, const QString &photoId)
{
    const QString file = address.section(u'/', -1).section(u'.', 0, 0);
    const QStringList parts = file.split(u'_');
    return parts.size() >= 2 && parts[0] == photoId ? parts[1] : QString();
}

struct SizeEntry
{
    QString label;
    QString source;
    QString media;
    double width = 0;
    double height = 0;
};

QList<SizeEntry> readSizes(JsonCursor &json)
{
    QList<SizeEntry> sizes;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key != "size" || !json.isArrayNext()) {
            json.skipValue();
            continue;
        }
        json.enterArray();
        while (json.nextItem() && sizes.size() < MaxListedSizes) {
            if (!json.isObjectNext()) {
                json.skipValue();
                continue;
            }
            SizeEntry &size = sizes.emplace_back();
            json.enterObject();
            QByteArrayView field;
            while (json.nextMember(field)) {
                if (field == "label")
                    size.label = json.readText().left(64);
                else if (field == "source")
                    size.source = json.readText();
                else if (field == "media")
                    size.media = json.readText().left(16);
                else if (field == "width")
                    size.width = json.readNumber().value_or(0);
                else if (field == "height")
                    size.height = json.readNumber().value_or(0);
                else
                    json.skipValue();
            }
        }
    }
    return sizes;
}

} // namespace

ApiAnswer readAlbumListAnswer(QByteArrayView bytes)
{
    AlbumList list;
    const auto read = [&list](JsonCursor &json) {
        list = AlbumList{};
        readAlbumList(json, list);
        return list.listed;
    };
    ApiAnswer answer = readWrappedAnswer(
        bytes, {"photosets", read, QStringLiteral("no list of albums"), &list.paging});
    if (answer.stat == ApiAnswer::Stat::Ok)
        answer.albums = std::move(list.albums);
    return answer;
}

ApiAnswer readLookupAnswer(QByteArrayView bytes, Lookup lookup)
{
    const QByteArrayView wrapper = lookup == Lookup::Member  ? "user"
                                   : lookup == Lookup::Group ? "group"
                                                             : "gallery";
    GoOnAsker asker(nullptr);
    QJsonValue id;
    ApiAnswer answer = readEnvelope(
        bytes, wrapper,
        [&id](JsonCursor &json) {
            json.enterObject();
            QByteArrayView key;
            while (json.nextMember(key)) {
                if (key == "id")
                    id = json.readValue();
                else
                    json.skipValue();
            }
        },
        asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    const QString found = id.toString();
    if (lookup == Lookup::Gallery ? !isGalleryId(found) : !isNsid(found))
        return unreadable(answer, QStringLiteral("no id of the kind looked up"));
    answer.id = found;
    return answer;
}

ApiAnswer readSizesAnswer(QByteArrayView bytes, const QString &photoId)
{
    GoOnAsker asker(nullptr);
    QList<SizeEntry> entries;
    ApiAnswer answer = readEnvelope(
        bytes, "sizes", [&entries](JsonCursor &json) { entries = readSizes(json); }, asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    QList<ListedSize> sizes;
    QString secret;
    ListedMedia media = ListedMedia::Photo;
    for (const SizeEntry &entry : entries) {
        if (entry.media == u"video") {
            media = ListedMedia::Video; // its player sizes lead to no file; its stills name it
            continue;
        }
        if (entry.source.size() > MaxPhotoAddressLength || !isWebAddress(entry.source))
            continue;
        const bool original = entry.label == u"Original";
        if (secret.isEmpty() && !original && entry.width < 1600 && entry.height < 1600)
            secret = secretOf(entry.source, photoId);
        sizes.append({entry.source, entry.width, entry.height, original});
    }
    std::optional<ListedPhoto> photo = listedPhoto(photoId, secret, std::move(sizes));
    if (!photo)
        return unreadable(answer, QStringLiteral("no size of the photo"));
    photo->media = media;
    answer.photos.append(std::move(*photo));
    return answer;
}

} // namespace Shutterhoard
