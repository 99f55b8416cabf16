// The og:url scan over page lines, the tag cut of an address, the gallery an address names and
// the folder an album's title names.
#include "AlbumFolder.h"
#include "FuzzSupport.h"
#include "GalleryAddress.h"
#include "GalleryIdentity.h"

#include <QDir>

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

// Uses the input in three roles: as page lines, as an address and as an album's title. Each part
// is independent of the others, except that the identity is read from the rewritten address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = linesOf(data, size);
    const QString value = scanOgUrl(lines);
    require(!value.contains(u'"'), "an og:url value ends at its quote");
    // An empty value means that no og:url was found, so no line has to contain it.
    bool found = value.isEmpty();
    for (const QString &line : lines)
        found = found || line.contains(value);
    require(found, "an og:url value comes from a line");

    const QString address = textOf(data, size);
    const QString gallery = cutTagAddress(address);
    require(address.startsWith(gallery), "the tag cut keeps the start of the address");
    require(gallery == address || gallery.endsWith(u'/'), "a cut address ends with /");
    const QString closed = withClosingSlash(gallery);
    // The fragment is cut first, then the query, leaving the path: "a/?b#c" becomes "a/?b" and
    // then "a/".
    require(closed.section(u'#', 0, 0).section(u'?', 0, 0).endsWith(u'/'),
            "a gallery address's path ends with /");

    const QString prefix = QStringLiteral("https://www.flickr.com/");
    const QString form = toSitePrefixForm(address, prefix);
    require(form == address || form.startsWith(prefix), "another form becomes the prefix's");
    const GalleryIdentity identity =
        identifyGallery(form, prefix, QStringLiteral("https://live.staticflickr.com/"));
    // An id that the address does not name is empty and passes, since all_of holds for an empty
    // range.
    for (const QString &id : {identity.albumId, identity.galleryId, identity.photoId})
        require(std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); }),
                "an id of an address is digits");
    for (const QString &part : {identity.member, identity.group})
        require(!part.contains(u'/') && !part.contains(u'?'), "a name of an address is one part");

    const QString folder = QStringLiteral("/output/folder");
    const QString name = albumFolderName(address, QStringLiteral("72157"), {});
    require(!name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
                !name.contains(u'\\') && !name.contains(QChar(u'\0')),
            "an album's folder is one real name");
    // size() counts UTF-16 units, and a character outside the basic plane takes two of them, hence
    // the factor.
    require(name.size() <= 2 * MaxAlbumFolderCharacters, "an album's folder name is bounded");
    const QString target = QDir::cleanPath(folder + u'/' + name);
    require(target.startsWith(folder + u'/') && target.size() > folder.size() + 1,
            "an album's folder lies inside the output folder");
    // The names already taken are passed case-folded. If the first call gave "Sea", the second is
    // told that "sea" is taken and must return something else.
    require(albumFolderName(address, QStringLiteral("72157"), {name.toCaseFolded()}) != name,
            "a name taken before is not given again");
    return 0;
}
