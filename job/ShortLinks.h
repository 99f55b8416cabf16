#pragma once

#include <QString>
#include <QStringList>

namespace Shutterhoard {

class PoliteRetrieval;
struct Settings;

// At most this many redirects lead from a short link to its gallery.
inline constexpr int MaxShortLinkHops = 5;

// Follows the site's short link through its redirects, each only to the short prefix's host or
// the site prefix's host, and reads the page it leads to into lines. The page's address in the
// site prefix's form; empty when the link leads elsewhere, too far, or to no page.
QString followShortLink(PoliteRetrieval &retrieval, const Settings &settings,
                        const QString &address, QStringList &lines);

} // namespace Shutterhoard
