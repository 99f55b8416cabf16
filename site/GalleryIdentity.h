#pragma once

#include "GalleryAddress.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Shutterhoard {

// What the site's API needs to list a gallery, read off the gallery's address.
struct GalleryIdentity
{
    GalleryKind kind = GalleryKind::Other; // Other: nothing the API lists as a whole
    QString member; // as the address names the member: a path alias or an NSID
    QString albumId;
    QString tag; // decoded
};

// The gallery behind an address "<site prefix>photos/<member>/...", with a closing "/"; a
// member's tag only when the entered address asked for a tag listing.
GalleryIdentity identifyGallery(const QString &galleryAddress, const QString &sitePrefix,
                                GalleryKind asked);

// Whether the text is a member's NSID as the API takes it: digits, "@N", two digits.
bool isNsid(QStringView text);

// The page's site key (root.YUI_config.flickr.api.site_key = "<32 hex digits>";); empty when
// the page carries none that has that form.
QString scanSiteKey(const QStringList &lines);

} // namespace Shutterhoard
