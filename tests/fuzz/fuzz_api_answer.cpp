// The reading of the site's API answers: listings, lookups, lists of albums, galleries and
// collections, a photo's sizes, a video's streams.
#include "ApiAnswer.h"
#include "FolderLists.h"
#include "FuzzSupport.h"
#include "GalleryIdentity.h"
#include "JsonCursor.h"
#include "PhotoPlan.h"
#include "VideoStreams.h"

#include <QJsonDocument>
#include <QSet>

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

// Feeds the same bytes to every reader of API answers in turn, so each one also meets answers
// meant for another. The readers may reject anything, but what they do return has to keep the
// properties below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The lowest bit of the first byte picks the wrapper name, and the byte stays part of the
    // text. A "{" is 0x7B, which is odd and gives "photoset"; a leading space, 0x20, gives
    // "photos". The size test comes first because an empty input has no data[0].
    const ApiAnswer listing =
        readListingAnswer(bytes, size > 0 && data[0] & 1 ? "photoset" : "photos");
    require(listing.stat == ApiAnswer::Stat::Ok || listing.photos.isEmpty(),
            "only a good answer lists photos");
    require(listing.total >= 0, "a total is never negative");
    for (const ListedPhoto &photo : listing.photos) {
        require(photo.id != 0 && !photo.sizes.isEmpty(), "a listed photo has an id and sizes");
        require(photo.sizes.size() <= MaxListedSizes, "the sizes tried are bounded");
        // A set drops duplicates, so equal sizes mean that no address is repeated.
        require(QSet<QString>(photo.sizes.begin(), photo.sizes.end()).size() == photo.sizes.size(),
                "each size is tried once");
        for (const QString &address : photo.sizes) {
            require(address.startsWith(u"http://", Qt::CaseInsensitive) ||
                        address.startsWith(u"https://", Qt::CaseInsensitive),
                    "only web addresses are fetched");
            const QString name = listedFileName(photo.name, address);
            // Barring a leading dot rules out "." and ".." as well as hidden files.
            require(!name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.'),
                    "a saved photo stays inside the folder");
        }
    }
    // What the one-pass reader takes as JSON, Qt's own parser takes too (Qt is the more
    // lenient: it takes "1." and any escaped character; it refuses text that is not UTF-8).
    JsonCursor json(bytes);
    json.skipValue();
    // Bytes that are not UTF-8 decode to U+FFFD and encode back differently, so this comparison
    // leaves them out. The check then works both ways: a text starting with "[" must not be an
    // object for Qt.
    if (json.endsWell() && QString::fromUtf8(bytes).toUtf8() == bytes)
        require(QJsonDocument::fromJson(bytes.toByteArray()).isObject() ==
                    bytes.trimmed().startsWith('{'),
                "a JSON text read in one pass is one for Qt");
    for (const Lookup kind : {Lookup::Member, Lookup::Group}) {
        const ApiAnswer lookup = readLookupAnswer(bytes, kind);
        require(lookup.id.isEmpty() || isNsid(lookup.id), "a member or group is an NSID or none");
    }
    const QString gallery = readLookupAnswer(bytes, Lookup::Gallery).id;
    require(!gallery.contains(u'/') && !gallery.contains(u'&'), "a gallery id is one word");
    // The test for an empty id is needed because all_of holds for an empty range.
    for (const ListedAlbum &album : readAlbumListAnswer(bytes).albums)
        require(!album.id.isEmpty() && std::all_of(album.id.begin(), album.id.end(),
                                                   [](QChar c) { return c.isDigit(); }),
                "an album's id is digits");
    for (const QByteArrayView wrapper : {"galleries", "collections"}) {
        for (const ListedAlbum &listed : readFolderListAnswer(bytes, wrapper).albums) {
            require(!listed.id.isEmpty() && !listed.id.contains(u'/'), "a listed id is one word");
            require(listed.within.size() <= MaxCollectionDepth, "a tree is followed so deep");
        }
    }
    const ApiAnswer sizes = readSizesAnswer(bytes, QStringLiteral("51234567890"));
    require(sizes.photos.size() <= 1, "the sizes of one photo are one photo");
    const ApiAnswer streams = readStreamInfoAnswer(bytes, QStringLiteral("https://live.example"));
    require(streams.streams.size() <= MaxVideoStreams, "a video's streams are bounded");
    for (const VideoStream &stream : streams.streams) {
        // Comparing whole origins, not beginnings, keeps out a host that merely starts with the
        // same text.
        require(originOf(stream.address) == u"https://live.example",
                "a stream is fetched from the video's host only");
        const QString name = videoFileName(QStringLiteral("1_ab"), stream);
        require(isUsableVideoName(name) && !name.contains(u'/'), "a video stays in the folder");
    }
    return 0;
}
