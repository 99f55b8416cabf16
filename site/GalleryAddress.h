#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Shutterhoard {

// What a gallery lists. Any address with "/tags/" in it is a tag listing, whose pages mark
// their photos apart and whose first page is cut from the address instead of read off the page.
enum class GalleryKind {
    Other, // a curated gallery, a group's pool: pages only
    Photostream,
    Album,
    Favourites,
    Tags,
};

// The kind an address asks for, from its path after the site prefix.
GalleryKind galleryKind(const QString &address, const QString &sitePrefix);

// Whether a path part is the "pageN" of a gallery's later page.
bool isPageSegment(QStringView part);

// The address of a page of the walk: page 1 is the gallery's own address ("/" closed).
QString pageAddress(const QString &galleryAddress, int page);

// The first non-empty og:url value on the same line as, and after, its marker; or empty.
QString scanOgUrl(const QStringList &lines);

// A tag address cut after the "/" that begins the first "/page" following "/tags/".
QString cutTagAddress(const QString &address);

QString withClosingSlash(const QString &address);

} // namespace Shutterhoard
