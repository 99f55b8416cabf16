/*
 * Reads an answer that lists a video's streams, keeps those that may be fetched and names the
 * files they are saved to. readStreamInfoAnswer hands the list to readStreams, which gives each
 * object to readStream; the streams kept gather in one StreamEntries with their rank from rankOf,
 * and sorting by that rank gives the order in the answer. The functions for media kinds, secrets,
 * origins and file names keep no state and can be called in any order.
 */
#include "VideoStreams.h"

#include "ApiEnvelope.h"
#include "PhotoAddress.h"
#include "PhotoPlan.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace Shutterhoard {

namespace {

constexpr qsizetype MaxStreamEntries = 256; // read of an answer; the rest is passed over
// The order is the preference: rankOf adds the position to the rank.
constexpr std::array<QStringView, 3> DeviceTypes = {u"appletv", u"iphone_wifi", u"mobile"};
constexpr std::array<QStringView, 9> VideoExtensions = {u"mp4", u"m4v",  u"mov", u"3gp", u"3g2",
                                                        u"mkv", u"webm", u"avi", u"mpg"};

// A whole number of at most six digits, or -1.
int numberOf(QStringView text)
{
    // Six digits keep the number below Span in rankOf, so that ranks stay within their band.
    if (text.isEmpty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return -1;
    return text.toInt();
}

// Lower is better; -1 for a type that is not taken.
int rankOf(const QString &type)
{
    // Each kind has its band, and a larger number ranks lower within it: "orig" 0, "1080p" 998921,
    // "720p" 999281, "700" 2999300, "appletv" 4000000, the playlist 5000000. A new kind needs a
    // band that meets no other.
    constexpr int Resolutions = 1, Numbered = 2000000, Devices = 4000000, Span = 1000000;
    constexpr int Playlist = 5000000;
    if (type == u"orig")
        return 0;
    if (type == PlaylistType)
        return Playlist;
    if (type.endsWith(u'p')) {
        const int lines = numberOf(QStringView(type).chopped(1));
        // "p" alone and "0p" are not taken.
        return lines > 0 ? Resolutions + (Span - lines) : -1;
    }
    if (const int number = numberOf(type); number > 0)
        return Numbered + (Span - number);
    const auto device = std::find(DeviceTypes.begin(), DeviceTypes.end(), type);
    return device == DeviceTypes.end() ? -1 : Devices + int(device - DeviceTypes.begin());
}

bool hasNoControls(const QString &text)
{
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

struct StreamEntries
{
    // Counts every stream read, taken or not, to tell a video without streams from one whose
    // streams were all refused.
    qsizetype offered = 0;
    QList<std::pair<int, VideoStream>> taken; // by rank
};

// The members may come in any order, so the stream is judged only after its whole object is read;
// a refusal then leaves the cursor behind the object.
void readStream(JsonCursor &json, const QString &origin, StreamEntries &entries)
{
    VideoStream stream;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "type") {
            // Seen as a number too: 700 is the type "700".
            const QJsonValue type = json.readValue();
            // No type that rankOf takes is as long as 32 characters, so a text cut here cannot
            // pass for one.
            stream.type = type.isString() ? type.toString().left(32) : listedId(type);
        } else if (key == "_content") {
            stream.address = json.readText();
        } else {
            json.skipValue();
        }
    }
    ++entries.offered;
    const int rank = rankOf(stream.type);
    // One stream for each rank, the first one met: "720p" and "0720p" share a rank, and the second
    // is dropped.
    const bool known = std::any_of(entries.taken.cbegin(), entries.taken.cend(),
                                   [rank](const auto &taken) { return taken.first == rank; });
    if (rank < 0 || known || stream.address.size() > MaxPhotoAddressLength ||
        !hasNoControls(stream.address) || originOf(stream.address) != origin)
        return;
    entries.taken.append({rank, std::move(stream)});
}

void readStreams(JsonCursor &json, const QString &origin, StreamEntries &entries)
{
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key != "stream" || !json.isArrayNext()) {
            json.skipValue();
            continue;
        }
        json.enterArray();
        while (json.nextItem()) {
            // Entries beyond the limit are still stepped over one by one, so that the cursor
            // reaches the array's end.
            if (json.isObjectNext() && entries.offered < MaxStreamEntries)
                readStream(json, origin, entries);
            else
                json.skipValue();
        }
    }
}

} // namespace

ListedMedia listedMedia(const QJsonValue &media)
{
    // A member that is there but no text, such as a number, gives an empty string below and so
    // Other.
    if (media.isUndefined() || media.isNull())
        return ListedMedia::Photo;
    return mediaNamed(media.toString());
}

ListedMedia mediaNamed(QStringView media)
{
    return media == u"photo"   ? ListedMedia::Photo
           : media == u"video" ? ListedMedia::Video
                               : ListedMedia::Other;
}

// Cut at the first underscore: "12_ab_c" gives "ab_c".
QString videoSecret(const ListedPhoto &video)
{
    const qsizetype underscore = video.name.indexOf(u'_');
    return underscore < 0 ? QString() : video.name.mid(underscore + 1);
}

QString originOf(const QString &address)
{
    if (!isWebAddress(address))
        return QString();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // The user name goes too, so an address with one compares equal to the same host without.
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString()
        .toLower();
}

ApiAnswer readStreamInfoAnswer(QByteArrayView bytes, const QString &origin)
{
    GoOnAsker asker(nullptr);
    StreamEntries entries;
    ApiAnswer answer = readEnvelope(
        bytes, "streams", [&](JsonCursor &json) { readStreams(json, origin, entries); }, asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    if (entries.offered > 0 && entries.taken.isEmpty())
        return unreadable(answer, QStringLiteral("no stream that may be fetched"));
    // No two entries share a rank, so the order is the same on every run though std::sort is not
    // stable.
    std::sort(entries.taken.begin(), entries.taken.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    // The playlist has the highest rank and comes last, so stopping at it loses no file.
    for (auto &[rank, stream] : entries.taken) {
        // A playlist is no file: it is told only where no file is offered.
        if (answer.streams.size() == MaxVideoStreams ||
            (stream.type == PlaylistType && !answer.streams.isEmpty()))
            break;
        answer.streams.append(std::move(stream));
    }
    return answer;
}

QString videoFileName(const QString &name, const VideoStream &stream)
{
    if (stream.type == u"orig") {
        // Only the path is looked at, so a query does not hide the extension: a path ending in
        // "clip.MOV" gives ".mov". With a dot only in a folder, "/a.b/c" gives "b/c", which is no
        // known extension, and the name ends in ".mp4".
        const QString path = QUrl(stream.address).path();
        const QString extension = path.mid(path.lastIndexOf(u'.') + 1).toLower();
        if (path.contains(u'.') && std::find(VideoExtensions.begin(), VideoExtensions.end(),
                                             extension) != VideoExtensions.end())
            return name + u'.' + extension;
    }
    return name + QStringLiteral(".mp4");
}

bool isUsableVideoName(const QString &name)
{
    // Refuses any name that loggedName would change, so both follow one rule on special
    // characters.
    if (name.isEmpty() || name.startsWith(u'.') || loggedName(name) != name)
        return false;
    const QString extension = name.mid(name.lastIndexOf(u'.') + 1).toLower();
    // Without the test for a dot, the bare name "mp4" would pass: with no dot found, the whole
    // name is taken as the extension.
    return name.contains(u'.') && std::find(VideoExtensions.begin(), VideoExtensions.end(),
                                            extension) != VideoExtensions.end();
}

} // namespace Shutterhoard
