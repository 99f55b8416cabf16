#pragma once

#include <QStringList>
#include <QUrl>

#include <functional>

namespace Shutterhoard {

// The addresses of the page's <img> tags (their src, also on a later line than "<img") that
// name a photo file, resolved against the page, in the order of the page.
// goOn is asked before each line; the scan ends when it says no.
void scanThumbnails(const QStringList &lines, const QUrl &page,
                    const std::function<void(const QString &)> &take,
                    const std::function<bool()> &goOn = {});

} // namespace Shutterhoard
