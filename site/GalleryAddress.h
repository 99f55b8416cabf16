#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Shutterhoard {

// Any address with "/tags/" in it is a tag listing, whose pages mark their photos apart and
// whose first page is cut from the address instead of read off the page.
bool isTagListing(const QString &address);

// The address in the site prefix's form when it names the site's host in another of its forms:
// without "www.", with "m." or "secure." in its place, or over the other of http and https.
// Letter case is never changed: an address in no known form is given back as it is.
QString toSitePrefixForm(const QString &address, const QString &sitePrefix);

// The address's path after the photo host's prefix when it names a file of the photo host: in
// the prefix's form, over the other of http and https, or on one of the host's older names
// (farm<N>.staticflickr.com, farm<N>.static.flickr.com, c<N>.staticflickr.com); nothing
// otherwise, and nothing without a prefix.
std::optional<QString> photoHostPath(const QString &address, const QString &photoHostPrefix);

// Whether a path part is the "pageN" of a gallery's later page.
bool isPageSegment(QStringView part);

// The address of a page of the walk: page 1 is the gallery's own address ("/" closed); a
// later page's part goes at the end of the path, before any query.
QString pageAddress(const QString &galleryAddress, int page);

// The first non-empty og:url value on the same line as, and after, its marker; or empty.
QString scanOgUrl(const QStringList &lines);

// A tag address cut after the "/" that begins the first "/page" following "/tags/".
QString cutTagAddress(const QString &address);

// The address with its path closed by a "/"; its query and fragment stay as they are.
QString withClosingSlash(const QString &address);

} // namespace Shutterhoard
