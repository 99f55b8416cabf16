#include "GalleryAddress.h"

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
