#pragma once

#include "TodaysSite.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Shutterhoard::Testing {

// The album most listing tests save: its address as a user pastes it, the og:url its page
// names, and how the API lists it.
inline const QString AlbumId = QStringLiteral("72157720000000001");
inline const QString AlbumPath = QStringLiteral("photos/someone/albums/") + AlbumId;
inline const QString AlbumOgUrl = QStringLiteral("photos/someone/sets/") + AlbumId;
inline const QString AlbumMethod = QStringLiteral("flickr.photosets.getPhotos");
// The call that names a video's streams.
inline const QString StreamMethod = QStringLiteral("flickr.video.getStreamInfo");

// An item's name in the log and its file's stem: "<id>_<secret>".
QString nameOf(const SitePhoto &item);
bool isVideo(const SitePhoto &item);
// The file a video is saved as.
QString videoName(const SitePhoto &video);
// The names the items are saved under, sorted: photos as photos, videos as videos.
QStringList savedItems(const QList<SitePhoto> &items);

} // namespace Shutterhoard::Testing
