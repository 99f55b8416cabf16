// The answer of a photo's info: its details, read as a listing's extras of the same meaning.
#include "ApiAnswer.h"
#include "ApiEnvelope.h"

namespace Shutterhoard {

namespace {

// The members of one of the info's objects, each read as the listing's extra of that name.
void readInfoObject(JsonCursor &json, PhotoDetails &details,
                    const std::function<QByteArrayView(QByteArrayView)> &extraOf)
{
    if (!json.isObjectNext()) {
        json.skipValue();
        return;
    }
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (!readDetailMember(extraOf(key), json, details))
            json.skipValue();
    }
}

// {"tag": [{"raw": "…", "_content": "…"}, …]}: each tag as its owner wrote it.
QStringList readInfoTags(JsonCursor &json)
{
    QStringList tags;
    if (!json.isObjectNext()) {
        json.skipValue();
        return tags;
    }
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key != "tag" || !json.isArrayNext()) {
            json.skipValue();
            continue;
        }
        json.enterArray();
        while (json.nextItem()) {
            PhotoDetails tag;
            readInfoObject(json, tag, [](QByteArrayView member) {
                return member == "raw" ? QByteArrayView("ownername") : QByteArrayView();
            });
            if (!tag.owner.isEmpty())
                tags.append(tag.owner);
        }
    }
    return tags;
}

PhotoDetails readInfo(JsonCursor &json)
{
    PhotoDetails details;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "dates") {
            readInfoObject(json, details, [](QByteArrayView member) {
                return member == "taken"              ? QByteArrayView("datetaken")
                       : member == "takengranularity" ? QByteArrayView("datetakengranularity")
                       : member == "takenunknown"     ? QByteArrayView("datetakenunknown")
                       : member == "posted"           ? QByteArrayView("dateupload")
                                                      : QByteArrayView();
            });
        } else if (key == "owner") {
            // The name listings give as "ownername".
            readInfoObject(json, details, [](QByteArrayView member) {
                return member == "username"     ? QByteArrayView("ownername")
                       : member == "path_alias" ? QByteArrayView("pathalias")
                                                : QByteArrayView();
            });
        } else if (key == "location") {
            readInfoObject(json, details, [](QByteArrayView member) {
                return member == "latitude" || member == "longitude" ? member : QByteArrayView();
            });
        } else if (key == "tags") {
            details.tags = readInfoTags(json);
        } else if (key == "title" || key == "description" || key == "license") {
            readDetailMember(key, json, details);
        } else {
            json.skipValue();
        }
    }
    return details;
}

} // namespace

ApiAnswer readInfoAnswer(QByteArrayView bytes)
{
    PhotoDetails details;
    const auto read = [&details](JsonCursor &json) {
        details = readInfo(json);
        return true;
    };
    ApiAnswer answer = readWrappedAnswer(bytes, {"photo", read, QStringLiteral("no photo")});
    if (answer.stat == ApiAnswer::Stat::Ok)
        answer.details.append(std::move(details));
    return answer;
}

} // namespace Shutterhoard
