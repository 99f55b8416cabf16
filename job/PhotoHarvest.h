#pragma once

#include "PhotoList.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <array>

namespace Shutterhoard {

// The size codes a photo address carries as "_<code>.jpg", smallest first.
inline constexpr std::array<char16_t, 8> PhotoSizeSuffixes = {u's', u'q', u't', u'm',
                                                              u'n', u'c', u'z', u'b'};

QStringView photoMarker(bool tagMode);

// Rewrites the first "_<code>.jpg" of each size code, in index order, to "_o.jpg".
QString normalizePhotoSize(QString address);

// Resolves an address without a scheme (relative, or starting with "//") against its page.
QString resolvePhotoAddress(QString candidate, const QUrl &page);

// Offers every photo address of one page line; true when one was new to the list.
bool harvestLine(QStringView line, QStringView marker, const QUrl &page, PhotoList &photos);

bool harvestPage(const QStringList &lines, bool tagMode, const QString &pageAddress,
                 PhotoList &photos);

} // namespace Shutterhoard
