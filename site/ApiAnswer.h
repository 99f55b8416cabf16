#pragma once

#include "ListedPhoto.h"
#include "PhotoDetails.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace Shutterhoard {

// An album of a member's list of albums.
struct ListedAlbum
{
    QString id;    // digits
    QString title; // as the site gives it; may be empty or anything at all
    // The collections it is in, outermost first: each one's id and title.
    QList<std::pair<QString, QString>> within;
};

// One answer of the site's REST API, read as outside input: whatever its shape, it is either a
// success with bounded values, the site's own failure, or unreadable.
struct ApiAnswer
{
    enum class Stat {
        Ok,
        Fail,       // "stat": "fail", with the site's code and message
        Unreadable, // not JSON, or not in the shape of its method's answer
    };
    Stat stat = Stat::Unreadable;
    int code = 0;   // a failure's code
    QString reason; // a failure's message, or what made the answer unreadable

    // A listing's page.
    qint64 page = 0;
    qint64 pages = 0;
    qint64 perPage = 0; // 0 when the answer gives none in 1 to 500
    qint64 total = 0;
    QList<ListedPhoto> photos;   // in the answer's order, each with its sizes, largest first
    QList<PhotoDetails> details; // beside photos, when they were asked for
    QList<ListedAlbum> albums;   // a list of albums, in the answer's order

    QString id; // what a lookup found

    QList<VideoStream> streams; // a video's, best first
};

// The extras a listing asks for: every size's address and pixels, the original's format, the
// kind of media; with details, what the site tells of each photo beside.
QString apiListingExtras(bool details = false);

// An answer of a listing method: {"<wrapper>": {"page", "pages", "total", "photo": [...]}},
// the wrapper its method answers in ("photoset", "photos"). A long answer asks goOn every few
// dozen milliseconds; when it says no, the answer is unreadable. With details, each photo's
// are read beside it.
ApiAnswer readListingAnswer(QByteArrayView bytes, QByteArrayView wrapper,
                            const std::function<bool()> &goOn = {}, bool details = false);

// An answer of flickr.photosets.getList: {"photosets": {"page", "pages", "total", "photoset":
// [{"id", "title": {"_content"}}, ...]}}; albums whose id is no number are left out.
ApiAnswer readAlbumListAnswer(QByteArrayView bytes);

// What a lookup of the site's addresses finds.
enum class Lookup {
    Member,  // flickr.urls.lookupUser: {"user": {"id": "<NSID>"}}
    Group,   // flickr.urls.lookupGroup: {"group": {"id": "<NSID>"}}
    Gallery, // flickr.urls.lookupGallery: {"gallery": {"id": "<owner part>-<id>"}}
};
ApiAnswer readLookupAnswer(QByteArrayView bytes, Lookup lookup = Lookup::Member);

// An answer of flickr.photos.getSizes ({"sizes": {"size": [{"label", "width", "height",
// "source", "media"}]}}) as the one photo of that id, named as its listing would name it.
ApiAnswer readSizesAnswer(QByteArrayView bytes, const QString &photoId);

// An answer of flickr.photos.getInfo ({"photo": {"title": {"_content"}, "description", "license",
// "dates": {"taken", "takengranularity", "takenunknown", "posted"}, "owner": {"username",
// "realname", "path_alias"}, "tags": {"tag": [{"raw"}]}, "location": {"latitude",
// "longitude"}}}) as the photo's details.
ApiAnswer readInfoAnswer(QByteArrayView bytes);

} // namespace Shutterhoard
