// The og:url scan over page lines and the tag cut of an address.
#include "FuzzSupport.h"
#include "GalleryAddress.h"

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = linesOf(data, size);
    const QString value = scanOgUrl(lines);
    require(!value.contains(u'"'), "an og:url value ends at its quote");
    bool found = value.isEmpty();
    for (const QString &line : lines)
        found = found || line.contains(value);
    require(found, "an og:url value comes from a line");

    const QString address = textOf(data, size);
    const QString gallery = cutTagAddress(address);
    require(address.startsWith(gallery), "the tag cut keeps the start of the address");
    require(gallery == address || gallery.endsWith(u'/'), "a cut address ends with /");
    require(withClosingSlash(gallery).endsWith(u'/'), "a gallery address ends with /");
    return 0;
}
