/*
 * Builds the log lines that name one photo or video through nameOf(); their wording must match the
 * job's to the letter.
 */
#include "JobLines.h"

#include "TodaysAlbum.h"

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

QString downloadingVideo(const SitePhoto &video)
{
    return u"Downloading video ("_s + nameOf(video) + u')';
}

QString cannotDownload(const SitePhoto &item)
{
    return u"Cannot download photo \""_s + nameOf(item) + u"\"."_s;
}

QString notReadyLine(const SitePhoto &video)
{
    return u"Video \""_s + nameOf(video) + u"\" is not ready on the site yet."_s;
}

} // namespace Shutterhoard::Testing
