/*
 * Works out the names a test expects for a list that mixes photos and videos: videos are named
 * here, photos through savedNames.
 */
#include "TodaysAlbum.h"

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

QString nameOf(const SitePhoto &item)
{
    return item.id + u'_' + item.secret;
}

bool isVideo(const SitePhoto &item)
{
    return item.media == u"video";
}

QString videoName(const SitePhoto &video)
{
    return nameOf(video) + u".mp4"_s;
}

QStringList savedItems(const QList<SitePhoto> &items)
{
    QList<SitePhoto> photos;
    QStringList names;
    for (const SitePhoto &item : items) {
        if (isVideo(item))
            names.append(videoName(item));
        else
            photos.append(item);
    }
    names += savedNames(photos);
    // savedNames sorted only the photos, so the joined list is sorted again.
    names.sort();
    return names;
}

} // namespace Shutterhoard::Testing
