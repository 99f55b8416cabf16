#pragma once

#include "TodaysSite.h"

#include <QString>

namespace Shutterhoard::Testing {

// The job's own log lines and messages, as the tests look for them.
inline const QString Reading = QStringLiteral("Reading Flickr URL");
inline const QString Done = QStringLiteral("Done");
inline const QString CannotOpen = QStringLiteral("Cannot open Flickr URL.");
inline const QString PhotoHostGivenUp =
    QStringLiteral("The photo host refused every photo for 15 minutes; the rest were not saved. "
                   "Run the job again later.");

// "Downloading video (<id>_<secret>)"
QString downloadingVideo(const SitePhoto &video);
// The line of an item that was not saved: "Cannot download photo "<id>_<secret>".", a video's too.
QString cannotDownload(const SitePhoto &item);
// The line of a video the site has not finished.
QString notReadyLine(const SitePhoto &video);

} // namespace Shutterhoard::Testing
