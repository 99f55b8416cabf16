#pragma once

#include "GalleryKinds.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Shutterhoard {

// A gallery as its address names it: its kind's row, and what the address carries.
struct GalleryIdentity
{
    GalleryKind kind = GalleryKind::Other;
    QString member;    // as the address names the member: a path alias or an NSID
    QString albumId;   // digits
    QString galleryId; // digits
    QString group;     // a group's path alias or NSID
    QString tag;       // decoded
    QString photoId;   // digits

    const GalleryKindRule &rule() const { return ruleOf(kind); }
};

// The gallery behind an address "<site prefix>..." by the first row whose pattern fits its path;
// Other when none does.
GalleryIdentity identifyGallery(const QString &address, const QString &sitePrefix);

// Whether the text is an NSID as the API takes it: digits, "@N", two digits.
bool isNsid(QStringView text);

// The page's site key (root.YUI_config.flickr.api.site_key = "<32 hex digits>";); empty when
// the page carries none that has that form.
QString scanSiteKey(const QStringList &lines);

} // namespace Shutterhoard
