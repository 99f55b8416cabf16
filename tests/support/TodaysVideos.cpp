// Today's site beside its photos: videos, their streams, and a single photo's page and model.
#include "TodaysSite.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

// The first photo of a batch has the secret a0b0c0d000, so videos made here share it and are told
// apart by id. ready keeps its default, true.
SitePhoto makeVideo(qint64 id, const QStringList &streams)
{
    SitePhoto video = makePhotos(1, u"l"_s, id).first();
    video.media = u"video"_s;
    video.streams = streams;
    return video;
}

QString streamPath(const SitePhoto &video, const QString &type)
{
    return u"/live/video/"_s + video.id + u'/' + video.secret + u'/' + type + u".mp4"_s;
}

QByteArray videoBytes(const QString &path)
{
    // The length is given because the bytes hold zeros: without it the array would end at the
    // first one and be empty. 24 is also the box's own size, 0x18 in its first four bytes. The
    // literal is split before ftyp because its f would be read as one more hex digit.
    return QByteArray("\x00\x00\x00\x18"
                      "ftypmp42\x00\x00\x00\x00"
                      "mp42isom",
                      24) +
           " video " + path.toUtf8();
}

QByteArray photoPage(const QString &host, const QString &ogUrl, const SitePhoto &photo,
                     const QString &siteKey)
{
    QJsonObject entry = photoEntry(host, photo);
    entry.remove(u"media"_s);
    const QJsonObject model{
        {u"legend"_s, QJsonArray()},
        {u"main"_s, QJsonObject{{u"photo-models"_s,
                                 QJsonArray{QJsonObject{{u"data"_s, entry},
                                                        {u"exportMetaType"_s, u"model"_s}}}}}},
        {u"version"_s, 1}};
    // A kind other than "photo" or "video" is named in mediaType while isVideo stays false.
    const bool video = photo.media == u"video";
    const QJsonObject photoModel{
        {u"title"_s, u"A%20photo"_s}, {u"description"_s, u""_s}, {u"mediaType"_s, photo.media},
        {u"contentType"_s, 0},        {u"license"_s, 0},         {u"isVideo"_s, video}};
    const QByteArray view =
        "<script>\nY.ClientApp.init({ initialView: { name: 'photo-page-scrappy-view', params: " +
        QJsonDocument(QJsonObject{{u"photoModel"_s, photoModel}}).toJson(QJsonDocument::Compact) +
        "}});\n</script>\n";
    return galleryPage(host, ogUrl, {photo}, model, siteKey).replace("</body>", view + "</body>");
}

// Needs at least one photo. toObject() returns a copy, so main must be put back into the model
// once photo-models is added. Without sizes, the entry still has oWidth and oHeight.
QJsonObject singlePhotoModel(const QString &host, const QList<SitePhoto> &photos, bool withSizes)
{
    QJsonObject model = photosModel(host, photos.mid(1));
    QJsonObject main = model.value(u"main"_s).toObject();
    QJsonObject entry = photoEntry(host, photos[0]);
    if (!withSizes)
        entry.remove(u"sizes"_s);
    main.insert(u"photo-models"_s,
                QJsonArray{QJsonObject{{u"data"_s, entry}, {u"exportMetaType"_s, u"model"_s}}});
    model.insert(u"main"_s, main);
    return model;
}

} // namespace Shutterhoard::Testing
