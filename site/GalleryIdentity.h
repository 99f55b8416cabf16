#pragma once

#include "GalleryKinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace Shutterhoard {

// A gallery as its address names it: its kind's row, and what the address carries.
struct GalleryIdentity
{
    GalleryKind kind = GalleryKind::Other;
    QString member;       // as the address names the member: a path alias or an NSID
    QString albumId;      // digits
    QString galleryId;    // digits
    QString group;        // a group's path alias or NSID
    QString tag;          // decoded
    QString photoId;      // digits
    QString collectionId; // digits
    // What the address gives the listing beside its subjects: its query's items and its
    // date's span, as the row names them.
    QList<std::pair<QString, QString>> parameters;

    const GalleryKindRule &rule() const { return ruleOf(kind); }
};

// The gallery behind an address "<site prefix>..." by the first row whose pattern fits its path;
// Other when none does. With the photo host's prefix, an address of the photo host (in any of
// its forms) by the photo host's rows.
GalleryIdentity identifyGallery(const QString &address, const QString &sitePrefix,
                                const QString &photoHostPrefix = QString());

// The site's address the job follows through its redirects to the gallery of a Followed kind:
// the address itself, or a photo's old address for its image address.
QString followedAddress(const GalleryIdentity &gallery, const QString &address,
                        const QString &sitePrefix);

// The gallery of the kind that a member's list names by its id (an album's, or a curated
// gallery's long id).
GalleryIdentity listedGallery(GalleryKind kind, const QString &member, const QString &id);

// The gallery's address: its row's first pattern with the gallery's parts, "/" closed; a long
// gallery id gives its last part, as the site's addresses do.
QString galleryAddress(const GalleryIdentity &gallery, const QString &sitePrefix);

// Whether the text is an NSID as the API takes it: digits, "@N", two digits.
bool isNsid(QStringView text);

// The page's site key (root.YUI_config.flickr.api.site_key = "<32 hex digits>";); empty when
// the page carries none that has that form.
QString scanSiteKey(const QStringList &lines);

} // namespace Shutterhoard
