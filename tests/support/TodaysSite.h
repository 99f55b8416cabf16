#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace Shutterhoard::Testing {

// A photo as the site lists it today in a page's model.
struct SitePhoto
{
    QString id;
    QString secret;                        // shared by the sizes below 1600 pixels
    QString largest = QStringLiteral("o"); // the largest size the model lists
    QString originalExtension = QStringLiteral("jpg");
    // Also listed at "4k" with exactly the original's pixels: a copy the site re-encoded.
    bool copyAtOriginalSize = false;
    qint64 uploaded = 0; // Unix seconds: what a search's min_ and max_upload_date select by
    // As the listings name its kind: "photo", "video", or anything else.
    QString media = QStringLiteral("photo");
    // A video's: whether the site has finished it, and the types of the streams it offers then.
    bool ready = true;
    QStringList streams = {QStringLiteral("orig"), QStringLiteral("360p"), QStringLiteral("1080p"),
                           QStringLiteral("mobile")};
};

// A video, its stills listed up to "l" like a photo's.
SitePhoto makeVideo(qint64 id, const QStringList &streams = SitePhoto().streams);

// The path of one of a video's streams on the photo host, without its signature.
QString streamPath(const SitePhoto &video, const QString &type);

// Bytes that begin as an MP4 file does (an "ftyp" box first), and name the path.
QByteArray videoBytes(const QString &path);

// Photos of consecutive ids, each listed up to the largest size.
QList<SitePhoto> makePhotos(int count, const QString &largest = QStringLiteral("l"),
                            qint64 firstId = 51000000000LL);

// The closing line of a job that saved that many photos at the site's limit, 1,024 pixels
// without an original, as photos listed up to "l" are.
QString siteLimitLine(qsizetype photos);

// The log lines of the photos, in order: "Downloading photo (<id>_<secret>)".
QStringList downloadingLines(const QList<SitePhoto> &photos);

// The names the photos are saved under, sorted.
QStringList savedNames(const QList<SitePhoto> &photos);

// The size keys the model lists for the photo, largest first.
QStringList listedKeys(const SitePhoto &photo);

// The path of one size on the photo host: sizes from "h" up have secrets of their own.
QString sizePath(const SitePhoto &photo, const QString &key);

// One photo entry of the model, its size addresses protocol-relative on host ("//host:port").
QJsonObject photoEntry(const QString &host, const SitePhoto &photo);

// The photo as the site's API lists it with every size's extras, its sizes at photoHost
// ("http://host:port"); numbers written as numbers or as texts, alternately.
// With details, the extras of a photo's details as the API writes them, in mixed types:
// PhotoFixtureDetails says what they hold.
QJsonObject apiPhotoEntry(const QString &photoHost, const SitePhoto &photo, bool details = false);

// What the test site tells of every photo when asked for its details.
namespace PhotoFixtureDetails {
inline const QString Description = QStringLiteral("By the sea <b>at dawn</b> & more");
inline const QString Taken = QStringLiteral("2024-07-14 10:20:30");
inline const QString Owner = QStringLiteral("Some One");
inline const QString PathAlias = QStringLiteral("someone");
inline const QStringList Tags = {QStringLiteral("summer"), QStringLiteral("sea"),
                                 QStringLiteral("\u00E9t\u00E9")};
inline constexpr int Licence = 4; // CC BY 2.0
inline constexpr qint64 Uploaded = 1720952430;
inline constexpr double Latitude = 48.8566;
inline constexpr double Longitude = -2.3522;
} // namespace PhotoFixtureDetails

// The page with what its root.auth says of the visitor: signed in with the csrf, or (an empty
// csrf) signed out.
QByteArray withSignIn(const QByteArray &page, const QString &csrf);

// The page's model line: "modelExport: {...}," with every "/" escaped, as the site sends it.
QByteArray modelLine(const QJsonObject &model);

// An album's model: the entries under the album's photo list, naming no item's media as the
// site's do not, references to them in photo-models, a person entry, and the album's counts:
// its videoCount that of the photos not listed as photos where none is given.
QJsonObject albumModel(const QString &host, const QList<SitePhoto> &photos, int photoCount,
                       int videoCount = -1);

// A curated gallery's model: the gallery's entry with its count (its own page list counting
// 1.7976931348623157e+308, as real pages do), its owner's photostream beside it counting 1028,
// and the photo entries, each paired by a gallery-photo entry.
QJsonObject curatedGalleryModel(const QString &host, const QList<SitePhoto> &photos,
                                int photoCount);

// A listing page's model that counts nothing: the photo entries under the registry.
QJsonObject photosModel(const QString &host, const QList<SitePhoto> &photos,
                        const QString &registry = QStringLiteral("photo-lite-models"));

// A gallery page in today's shape: og:url without its closing slash, the site's key for its API
// when one is given, the photos as multi-line <img> tags at size "z", an avatar, and the model
// line.
QByteArray galleryPage(const QString &host, const QString &ogUrl, const QList<SitePhoto> &photos,
                       const QJsonObject &model, const QString &siteKey = QString());
// The same for an album.
QByteArray albumPage(const QString &host, const QString &ogUrl, const QList<SitePhoto> &photos,
                     int photoCount, const QString &siteKey = QString(), int videoCount = -1);

// A single photo's page in today's shape: its model lists the photo without naming its media,
// and the view the page starts with names it ("mediaType", "isVideo").
QByteArray photoPage(const QString &host, const QString &ogUrl, const SitePhoto &photo,
                     const QString &siteKey = QString());

// The model of a single photo's page: the first of the photos under its photo-models, with its
// sizes or not, the others of its album around it.
QJsonObject singlePhotoModel(const QString &host, const QList<SitePhoto> &photos, bool withSizes);

// Multi-line <img> tags for the addresses, one tag each, as today's pages write them.
QByteArray imageTags(const QStringList &addresses);

// Bytes that begin as a photo file of the address's type does, and name the address.
QByteArray photoBytes(const QString &path);

} // namespace Shutterhoard::Testing
