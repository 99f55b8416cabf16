#pragma once

#include "ApiAnswer.h"
#include "ListedPhoto.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace Shutterhoard {

// The most streams of one video taken from an answer; the site offers about a dozen types.
inline constexpr qsizetype MaxVideoStreams = 16;
// The stream type of a playlist of segments (HLS), which is no file to be saved.
inline constexpr QStringView PlaylistType = u"hls";

// A listed item's kind by its "media" member: none at all is a photo, as listings without the
// member hold photos only.
ListedMedia listedMedia(const QJsonValue &media);
// The same for a member written as a text.
ListedMedia mediaNamed(QStringView media);

// The video's secret, as its listed name "<id>_<secret>" carries it; empty without one.
QString videoSecret(const ListedPhoto &video);

// An answer of flickr.video.getStreamInfo ({"streams": {"stream": [{"type", "_content"}]}}):
// the streams whose address is on origin ("https://host[:port]", where the video's stills are),
// best first: "orig", then by resolution ("1080p", "720p", ...), then the numbered types by
// their number, then the device types; a type given as a number is read as its text. A
// playlist ("hls") is taken only where no other stream is, as the answer's only stream. No
// stream at all is a success with none (the site has not finished the video); streams of which
// none may be fetched make the answer unreadable.
ApiAnswer readStreamInfoAnswer(QByteArrayView bytes, const QString &origin);

// "scheme://host[:port]" of an address, in lower case; empty for no web address.
QString originOf(const QString &address);

// The file name of a video saved from the stream: "<name>.mp4", or for its original the
// extension of its address when it names another video container.
QString videoFileName(const QString &name, const VideoStream &stream);

// Whether the name may become a video file in the output folder: a known video extension, not
// hidden, without control, format or line separator characters.
bool isUsableVideoName(const QString &name);

} // namespace Shutterhoard
