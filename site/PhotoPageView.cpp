#include "PhotoPageView.h"

#include "JsonCursor.h"
#include "LineMarker.h"
#include "VideoStreams.h"

namespace Shutterhoard {

namespace {

constexpr LineMarker ViewMarker{u"initialView", 7}; // its V
constexpr QStringView PhotoModelKey = u"\"photoModel\":";
// A photo's view model is a few thousand characters; one much longer is passed over.
constexpr qsizetype MaxViewCharacters = 1024 * 1024;

} // namespace

std::optional<PhotoPageView> scanPhotoPageView(QStringView line)
{
    const qsizetype view = ViewMarker.in(line);
    const qsizetype key = view < 0 ? -1 : line.indexOf(PhotoModelKey, view);
    if (key < 0)
        return std::nullopt;
    const QByteArray json = line.mid(key + PhotoModelKey.size(), MaxViewCharacters).toUtf8();
    JsonCursor cursor(json);
    if (!cursor.isObjectNext())
        return std::nullopt;
    PhotoPageView photo;
    QJsonValue mediaType;
    QJsonValue isVideo;
    cursor.enterObject();
    QByteArrayView member;
    while (cursor.nextMember(member)) {
        if (member == "id")
            photo.id = listedId(cursor.readValue()).toULongLong();
        else if (member == "mediaType")
            mediaType = cursor.readValue();
        else if (member == "isVideo")
            isVideo = cursor.readValue();
        else
            cursor.skipValue();
    }
    // Only a view read to its end is taken at its word.
    if (cursor.failed())
        return std::nullopt;
    if (mediaType.isString())
        photo.media = listedMedia(mediaType);
    else if (isVideo.isBool())
        photo.media = isVideo.toBool() ? ListedMedia::Video : ListedMedia::Photo;
    else
        return std::nullopt;
    return photo;
}

} // namespace Shutterhoard
