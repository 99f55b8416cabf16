#pragma once

#include <QString>

#include <functional>

namespace Shutterhoard {

class PoliteRetrieval;
struct ReadOutcome;
struct Settings;

// At most this many redirects lead from a short link (or a guest pass, or a photo's old address)
// to its gallery.
inline constexpr int MaxShortLinkHops = 5;

// Follows the site's short link, or an address of the site that leads on by redirects, through
// them, each only to the short prefix's host or the site prefix's host, and reads the page it
// leads to. landed gets the page's address in the
// site prefix's form, and the page; the address is empty when the link leads elsewhere, too
// far, or to no page.
void followShortLink(PoliteRetrieval &retrieval, const Settings &settings, const QString &address,
                     std::function<void(const QString &landed, ReadOutcome page)> landed);

} // namespace Shutterhoard
