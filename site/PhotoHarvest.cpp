/*
 * Collects a page's photos into a PhotoList from three sources: marker lines, the page's model
 * and, when those two give nothing to go by, thumbnails. harvestPage walks the lines once and
 * counts what each source added. Addresses from markers and thumbnails pass through
 * normalizePhotoSize before they are offered, while the model's photos bring their own sizes and
 * are offered as listings. One GoOnAsker is shared by the walk and the scans it starts, so a stop
 * seen in one ends the others.
 */
#include "PhotoHarvest.h"

#include "GoOnAsker.h"
#include "PageModel.h"
#include "ThumbnailScan.h"

namespace Shutterhoard {

namespace {

constexpr QStringView OwnerMarker = u"data-photo-owner=";
constexpr QStringView TagMarker = u"data-track=\"thumb\"";
constexpr QStringView ImageStart = u"<img src=\"";
constexpr QStringView TodaysThumbnailEnding = u"_w.jpg";

} // namespace

QStringView photoMarker(bool tagListing)
{
    return tagListing ? TagMarker : OwnerMarker;
}

QString normalizePhotoSize(QString address)
{
    // Judged once on the address as it came, because the steps below rewrite it.
    const bool photoFile = photoFileId(address) != 0;
    // A thumbnail's query says nothing of the photo: neither its name nor its sizes keep it.
    if (const qsizetype query = address.indexOf(u'?');
        photoFile && query > address.lastIndexOf(u'/'))
        address.truncate(query);
    // Pattern and replacement are both six characters long. Each code is sought through the whole
    // address, not just at its end, and only its first match is replaced.
    for (const char16_t code : PhotoSizeSuffixes) {
        const char16_t pattern[] = {u'_', code, u'.', u'j', u'p', u'g'};
        const qsizetype at = address.indexOf(QStringView(pattern, 6));
        if (at >= 0)
            address.replace(at, 6, QStringLiteral("_o.jpg"));
    }
    // Today's 400-pixel thumbnails share the regular secret, as the ladder's sizes do; the sizes
    // from 1600 up have secrets of their own, so no other size can be made from them.
    if (photoFile && address.endsWith(TodaysThumbnailEnding))
        address.replace(address.size() - TodaysThumbnailEnding.size(), TodaysThumbnailEnding.size(),
                        QStringLiteral("_o.jpg"));
    return address;
}

bool harvestLine(QStringView line, QStringView marker, const QUrl &page, PhotoList &photos)
{
    bool added = false;
    qsizetype at = line.indexOf(marker);
    while (at >= 0) {
        const qsizetype restStart = at + marker.size();
        const qsizetype image = line.indexOf(ImageStart, restStart);
        if (image < 0)
            break; // no image start: no later marker can find one either
        const qsizetype begin = image + ImageStart.size();
        const qsizetype end = line.indexOf(u'"', begin);
        if (end < 0)
            break;
        // The length is tested before the text is copied, so an overlong address costs no string.
        if (end > begin && end - begin <= MaxPhotoAddressLength) {
            // One string per candidate: each step below works on it in place.
            const QString address =
                resolvePhotoAddress(line.mid(begin, end - begin).toString(), page);
            // Tested again because resolving against the page can lengthen a relative address.
            if (address.size() <= MaxPhotoAddressLength)
                added |= photos.offer(normalizePhotoSize(address));
        }
        // The search goes on from the image just read, so several markers before one image yield
        // it once.
        at = line.indexOf(marker, begin);
    }
    return added;
}

PageHarvest harvestPage(const QStringList &lines, bool tagListing, const QString &pageAddress,
                        PhotoList &photos, const std::function<bool()> &goOn, bool details)
{
    GoOnAsker asker(goOn);
    // Captures the asker by reference, so the model and thumbnail scans ask the same one and
    // stopped() below knows of a stop inside them.
    const std::function<bool()> goesOn = [&asker] { return asker.goesOn(); };
    const QStringView marker = photoMarker(tagListing);
    const QUrl page(pageAddress);
    PageHarvest harvest;
    bool markerLines = false;
    bool modelPhotos = false;
    for (const QString &line : lines) {
        if (!goesOn())
            break;
        if (line.contains(marker)) {
            markerLines = true;
            // harvestLine only tells whether anything was new, so the number comes from the list's
            // growth.
            const qsizetype before = photos.size();
            harvestLine(line, marker, page, photos);
            harvest.newFromMarkers += photos.size() - before;
        }
        if (!harvest.view)
            harvest.view = scanPhotoPageView(line);
        if (!isModelLine(line))
            continue;
        const std::optional<PageModel> model = scanModelLine(line, page, goesOn, details);
        // Asked before the model is looked at, so that nothing from an interrupted scan is taken
        // over.
        if (asker.stopped())
            break;
        if (!model)
            continue; // a model that does not parse is passed over
        for (qsizetype i = 0; i < model->photos.size(); ++i) {
            // Leaves only the photo loop; this model's counts and NSIDs are still merged below.
            if (!goesOn())
                break;
            const ListedPhoto &photo = model->photos[i];
            harvest.newFromModel += photos.offerListed(photo) ? 1 : 0;
            // Kept for photos already in the list as well; the first details that are not empty
            // win. Testing the flag first keeps details[i] from being read when none were asked
            // for.
            if (details && !model->details[i].isEmpty() && !harvest.details.contains(photo.id))
                harvest.details.insert(photo.id, model->details[i]);
        }
        // Counts the photos named, new or not, and also those an early stop left unoffered.
        harvest.inModel += model->photos.size();
        modelPhotos |= !model->photos.isEmpty();
        for (auto count = model->counts.cbegin(); count != model->counts.cend(); ++count) {
            if (!harvest.counts.contains(count.key())) // the first entry of a registry counts
                harvest.counts.insert(count.key(), count.value());
        }
        if (harvest.memberNsids.isEmpty())
            harvest.memberNsids = model->memberNsids;
    }
    // A marker line rules out the thumbnails even if it gave no photo; a model without photos does
    // not.
    if (!asker.stopped() && !markerLines && !modelPhotos) {
        scanThumbnails(
            lines, page,
            [&](const QString &address) {
                ++harvest.inThumbnails;
                harvest.newFromThumbnails += photos.offer(normalizePhotoSize(address)) ? 1 : 0;
            },
            goesOn);
    }
    harvest.addedPhotos =
        harvest.newFromMarkers + harvest.newFromModel + harvest.newFromThumbnails > 0;
    return harvest;
}

} // namespace Shutterhoard
