#pragma once

#include "ListedPhoto.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <optional>

namespace Shutterhoard {

// What a page's own model (the "modelExport: {...}," line) says of its photos.
struct PageModel
{
    QList<ListedPhoto> photos;       // in the order they first appear in the model's text
    qint64 galleryPhotoCount = -1;   // the whole gallery's count when the model gives it
    std::optional<bool> listedToEnd; // whether the page's list holds the whole gallery
    // Members' NSIDs by their path alias (case folded), as the model's entries pair them.
    QHash<QString, QString> memberNsids;
};
// A real model is about a megabyte; a much longer one is passed over.
inline constexpr qsizetype MaxModelCharacters = 16 * 1024 * 1024;

bool isModelLine(QStringView line);

// The model of a model line; nothing when the line holds no model that parses. Photo entries
// are found by their shape (an id and sizes with addresses), wherever they are nested; only
// http and https sizes are kept, resolved against the page.
// A long model asks goOn every few dozen milliseconds, which may let the window's messages
// through; when it says no, the scan ends with nothing.
std::optional<PageModel> scanModelLine(QStringView line, const QUrl &page,
                                       const std::function<bool()> &goOn = {});

} // namespace Shutterhoard
