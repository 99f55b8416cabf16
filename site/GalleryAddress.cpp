#include "GalleryAddress.h"

#include "PhotoAddress.h"

#include <algorithm>

namespace Shutterhoard {

namespace {

const QString OgUrlMarker = QStringLiteral("<meta property=\"og:url\"");
const QString ValueStart = QStringLiteral("content=\"");
const QString TagPart = QStringLiteral("/tags/");
const QString PageTail = QStringLiteral("/page");

QString ogUrlValue(const QString &line)
{
    const qsizetype marker = line.indexOf(OgUrlMarker);
    if (marker < 0)
        return QString();
    const qsizetype start = line.indexOf(ValueStart, marker);
    if (start < 0)
        return QString();
    const qsizetype valueBegin = start + ValueStart.size();
    const qsizetype valueEnd = line.indexOf(u'"', valueBegin);
    if (valueEnd < 0)
        return QString();
    return line.mid(valueBegin, valueEnd - valueBegin);
}

} // namespace

GalleryKind galleryKind(const QString &address, const QString &sitePrefix)
{
    if (address.contains(TagPart))
        return GalleryKind::Tags;
    if (!address.startsWith(sitePrefix))
        return GalleryKind::Other;
    const QString path = address.mid(sitePrefix.size()).section(u'?', 0, 0);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0] != u"photos" || parts[1] == u"tags")
        return GalleryKind::Other;
    const QStringView rest = parts.size() > 2 ? QStringView(parts[2]) : QStringView();
    if ((rest == u"albums" || rest == u"sets") && parts.size() > 3 &&
        std::all_of(parts[3].begin(), parts[3].end(), isAsciiDigit))
        return GalleryKind::Album;
    if (rest == u"favorites")
        return GalleryKind::Favourites;
    if (rest.isEmpty() || isPageSegment(rest))
        return GalleryKind::Photostream;
    return GalleryKind::Other;
}

bool isPageSegment(QStringView part)
{
    return part.startsWith(u"page") && part.size() > 4 &&
           std::all_of(part.begin() + 4, part.end(), isAsciiDigit);
}

QString pageAddress(const QString &galleryAddress, int page)
{
    if (page == 1)
        return galleryAddress;
    return galleryAddress + QStringLiteral("page") + QString::number(page) + u'/';
}

QString scanOgUrl(const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString value = ogUrlValue(line);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString cutTagAddress(const QString &address)
{
    const qsizetype tags = address.indexOf(TagPart);
    if (tags < 0)
        return address;
    const qsizetype tail = address.indexOf(PageTail, tags + TagPart.size());
    return tail < 0 ? address : address.left(tail + 1);
}

QString withClosingSlash(const QString &address)
{
    return address.endsWith(u'/') ? address : address + u'/';
}

} // namespace Shutterhoard
