// The line scan with size normalisation into the photo list, and the packed form its sizes are
// kept in.
#include "FuzzSupport.h"
#include "PackedAddresses.h"
#include "PhotoHarvest.h"
#include "PhotoList.h"

#include <QSet>

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = linesOf(data, size);
    PhotoList photos;
    const bool kind = size > 0 && data[0] & 1; // a tag listing
    const bool added =
        harvestPage(lines, kind, QStringLiteral("https://www.flickr.com/photos/x/"), photos)
            .addedPhotos;
    require(added == !photos.isEmpty(), "new photos are reported");
    QSet<QString> folded;
    for (const QString &photo : photos.entries()) {
        require(!photo.isEmpty(), "no empty photo address");
        folded.insert(photo.toCaseFolded());
    }
    require(folded.size() == photos.entries().size(), "no two photos equal ignoring case");
    require(!harvestPage(lines, kind, QStringLiteral("https://www.flickr.com/photos/x/"), photos)
                 .addedPhotos,
            "a page read again adds nothing");
    // Packing keeps UTF-8: a lone surrogate of a UTF-16 page is the one thing it changes.
    QStringList utf8Lines;
    for (const QString &line : lines)
        utf8Lines.append(QString::fromUtf8(line.toUtf8()));
    require(unpackAddresses(packAddresses(lines)) == utf8Lines, "packed lines unpack as they were");
    // Bytes that were never packed unpack to something, without reading past their end.
    unpackAddresses(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
