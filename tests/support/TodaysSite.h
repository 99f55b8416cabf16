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
};

// The size keys the model lists for the photo, largest first.
QStringList listedKeys(const SitePhoto &photo);

// The path of one size on the photo host: sizes from "h" up have secrets of their own.
QString sizePath(const SitePhoto &photo, const QString &key);

// One photo entry of the model, its size addresses protocol-relative on host ("//host:port").
QJsonObject photoEntry(const QString &host, const SitePhoto &photo);

// The photo as the site's API lists it with every size's extras, its sizes at photoHost
// ("http://host:port"); numbers written as numbers or as texts, alternately.
QJsonObject apiPhotoEntry(const QString &photoHost, const SitePhoto &photo);

// The page's model line: "modelExport: {...}," with every "/" escaped, as the site sends it.
QByteArray modelLine(const QJsonObject &model);

// An album's model: the entries under the album's photo list, references to them in
// photo-models, a person entry, and the album's counts.
QJsonObject albumModel(const QString &host, const QList<SitePhoto> &photos, int photoCount);

// An album page in today's shape: og:url without its closing slash, the site's key for its API
// when one is given, the photos as multi-line <img> tags at size "z", an avatar, and the model
// line.
QByteArray albumPage(const QString &host, const QString &ogUrl, const QList<SitePhoto> &photos,
                     int photoCount, const QString &siteKey = QString());

// Multi-line <img> tags for the addresses, one tag each, as today's pages write them.
QByteArray imageTags(const QStringList &addresses);

// Bytes that begin as a photo file of the address's type does, and name the address.
QByteArray photoBytes(const QString &path);

} // namespace Shutterhoard::Testing
