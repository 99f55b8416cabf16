#pragma once

#include "PhotoAddress.h"
#include "PhotoList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace Shutterhoard {

// The size codes a photo address carries as "_<code>.jpg", smallest first.
inline constexpr std::array<char16_t, 8> PhotoSizeSuffixes = {u's', u'q', u't', u'm',
                                                              u'n', u'c', u'z', u'b'};

QStringView photoMarker(bool tagMode);

// Rewrites the first "_<code>.jpg" of each size code, in index order, to "_o.jpg"; an address
// that names a photo file as the photo host writes it also loses its query and today's "_w".
QString normalizePhotoSize(QString address);

// Offers every photo address of one page line; true when one was new to the list.
bool harvestLine(QStringView line, QStringView marker, const QUrl &page, PhotoList &photos);

struct PageHarvest
{
    bool addedPhotos = false;
    qint64 galleryPhotoCount = -1;       // from the page's model, when it gives one
    std::optional<bool> listedToEnd;     // whether the model's list holds the whole gallery
    QHash<QString, QString> memberNsids; // NSIDs by path alias (case folded), from the model
    // New photos from each source, and the photos the model and the thumbnails named.
    qsizetype newFromMarkers = 0;
    qsizetype newFromModel = 0;
    qsizetype newFromThumbnails = 0;
    qsizetype inModel = 0;
    qsizetype inThumbnails = 0;
};

// Harvests the marker lines and the page's model; a page with neither gives its thumbnails.
// A long page asks goOn every few dozen milliseconds, which may let the window's messages
// through; when it says no, the harvest ends there.
PageHarvest harvestPage(const QStringList &lines, bool tagMode, const QString &pageAddress,
                        PhotoList &photos, const std::function<bool()> &goOn = {});

} // namespace Shutterhoard
