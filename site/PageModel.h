#pragma once

#include "ListedPhoto.h"
#include "PageLimits.h"
#include "PhotoDetails.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <optional>

namespace Shutterhoard {

// What one entry of a registry of the model ("set-models", "gallery-models", ...) counts.
struct ModelEntryCount
{
    qint64 count = -1;               // a whole number from 0 to MaxModelCount, or -1
    qint64 videos = -1;              // its videoCount, alike: how many of them are videos
    std::optional<bool> listedToEnd; // whether its list on the page was fetched to its end
};
inline constexpr qint64 MaxModelCount = 1000000000;

// What a page's own model (the "modelExport: {...}," line) says of its photos.
struct PageModel
{
    QList<ListedPhoto> photos; // in the order they first appear in the model's text
    // Beside photos when asked for: the title, description and licence each entry gives, its
    // texts decoded.
    QList<PhotoDetails> details;
    // The first entry of each registry that counts anything, by the registry's name: a page
    // holds its neighbours' counts beside its own gallery's.
    QHash<QString, ModelEntryCount> counts;
    // Members' NSIDs by their path alias (case folded), as the model's entries pair them.
    QHash<QString, QString> memberNsids;
};
bool isModelLine(QStringView line);

// The model of a model line; nothing when the line holds no model that parses, or the line or
// its model is longer than its cap. Photo entries
// are found by their shape (an id and sizes with addresses), wherever they are nested; only
// http and https sizes are kept, resolved against the page.
// A long model asks goOn every few dozen milliseconds whether it is still wanted (a job that
// stopped wants it no longer); when it says no, the scan ends with nothing.
std::optional<PageModel> scanModelLine(QStringView line, const QUrl &page,
                                       const std::function<bool()> &goOn = {},
                                       bool details = false);

} // namespace Shutterhoard
