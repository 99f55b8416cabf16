#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Shutterhoard {

// What the site's API needs to list a gallery, read off the gallery's address.
struct GalleryIdentity
{
    enum class Kind {
        None, // nothing the API lists as a whole (a site-wide tag, a curated gallery...)
        Photostream,
        Album,
        Favourites,
        MemberTag,
    };
    Kind kind = Kind::None;
    QString member; // as the address names the member: a path alias or an NSID
    QString albumId;
    QString tag; // decoded
};

// The gallery behind an address "<site prefix>photos/<member>/...", with a closing "/".
GalleryIdentity identifyGallery(const QString &galleryAddress, const QString &sitePrefix,
                                bool tagMode);

// Whether the text is a member's NSID as the API takes it: digits, "@N", two digits.
bool isNsid(QStringView text);

// The page's site key (root.YUI_config.flickr.api.site_key = "<32 hex digits>";); empty when
// the page carries none that has that form.
QString scanSiteKey(const QStringList &lines);

} // namespace Shutterhoard
