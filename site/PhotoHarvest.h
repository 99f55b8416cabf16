#pragma once

#include "PageModel.h"
#include "PhotoAddress.h"
#include "PhotoList.h"
#include "PhotoPageView.h"
#include "PhotoSizes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace Shutterhoard {

// What marks a photo on a page: a tag listing marks its photos apart.
QStringView photoMarker(bool tagListing);

// Rewrites the first "_<code>.jpg" of each size code, in index order, to "_o.jpg"; an address
// that names a photo file as the photo host writes it also loses its query and today's "_w".
QString normalizePhotoSize(QString address);

// Offers every photo address of one page line; true when one was new to the list.
bool harvestLine(QStringView line, QStringView marker, const QUrl &page, PhotoList &photos);

struct PageHarvest
{
    bool addedPhotos = false;
    QHash<QString, ModelEntryCount> counts; // by registry, from the page's model
    QHash<QString, QString> memberNsids;    // NSIDs by path alias (case folded), from the model
    QHash<quint64, PhotoDetails> details;   // by photo id, what the model tells of its photos
    std::optional<PhotoPageView> view;      // a single photo's page: what its view says of it
    // New photos from each source, and the photos the model and the thumbnails named.
    qsizetype newFromMarkers = 0;
    qsizetype newFromModel = 0;
    qsizetype newFromThumbnails = 0;
    qsizetype inModel = 0;
    qsizetype inThumbnails = 0;
};

// Harvests the marker lines and the page's model; a page with neither gives its thumbnails.
// A long page asks goOn every few dozen milliseconds whether it is still wanted; when it says
// no, the harvest ends there.
// With details, what the model tells of its photos is kept too.
PageHarvest harvestPage(const QStringList &lines, bool tagListing, const QString &pageAddress,
                        PhotoList &photos, const std::function<bool()> &goOn = {},
                        bool details = false);

} // namespace Shutterhoard
