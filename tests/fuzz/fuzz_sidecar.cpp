// The photo details of the site's API answers written as sidecars: whatever the answer holds,
// the sidecar is a packet that exiv2 and an XML reader take, with the details it was given. The
// same bytes as a sidecar already there: left as they are, or merged into such a packet.
#include "ApiAnswer.h"
#include "DetailsSidecar.h"
#include "FuzzSupport.h"

#include <exiv2/exiv2.hpp>

#include <QXmlStreamReader>

#include <cstdlib>

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

namespace {

void checkPacket(const QByteArray &packet, const PhotoDetails &details)
{
    QXmlStreamReader xml(packet);
    while (!xml.atEnd())
        xml.readNext();
    require(!xml.hasError(), "an XML reader takes the sidecar");
    Exiv2::XmpData read;
    require(Exiv2::XmpParser::decode(read, packet.toStdString()) == 0, "exiv2 reads the sidecar");
    require(details.title.isEmpty() || read.findKey(Exiv2::XmpKey("Xmp.dc.title")) != read.end(),
            "the title is read back");
}

void checkSidecar(const PhotoDetails &details)
{
    const QByteArray packet =
        xmpSidecar(details, QStringLiteral("https://site.example/photos/x/1/"));
    require(!packet.isEmpty(), "every photo's details make a sidecar");
    checkPacket(packet, details);
}

void checkMerged(const QByteArray &existing)
{
    PhotoDetails details;
    details.title = QStringLiteral("The Catch");
    details.tags = {QStringLiteral("sea")};
    if (const std::optional<QByteArray> merged = mergedSidecar(existing, details, QString()))
        checkPacket(*merged, details);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::atexit([] { Exiv2::XmpParser::terminate(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ApiAnswer listing =
        readListingAnswer(bytes, size > 0 && data[0] & 1 ? "photoset" : "photos", {}, true);
    require(listing.details.size() == listing.photos.size(), "each listed photo has its details");
    for (const PhotoDetails &details : listing.details)
        checkSidecar(details);
    for (const PhotoDetails &details : readInfoAnswer(bytes).details)
        checkSidecar(details);
    checkMerged(bytes.toByteArray());
    return 0;
}
