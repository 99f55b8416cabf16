#pragma once

#include "ListedPhoto.h"

#include <QStringView>

#include <optional>

namespace Shutterhoard {

// What a single photo's page says of its photo in the view it starts with, where its model says
// nothing of it: Y.ClientApp.init({initialView: {..., params: {"photoModel": {..., "mediaType":
// "video", "isVideo": true, ...}}}}).
struct PhotoPageView
{
    quint64 id = 0; // where the view names it
    ListedMedia media = ListedMedia::Photo;
};

// The view of a page line; nothing when the line holds no photo view that names its media.
std::optional<PhotoPageView> scanPhotoPageView(QStringView line);

} // namespace Shutterhoard
