#include "GalleryIdentity.h"

#include "PhotoAddress.h"

#include <QUrl>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr QStringView SiteKeyMarker = u"root.YUI_config.flickr.api.site_key";
constexpr qsizetype SiteKeyLength = 32;

qsizetype skipBlanks(QStringView line, qsizetype at)
{
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return at;
}

// The key of an assignment "<marker> = "<key>";" that starts at the marker; empty otherwise.
QString assignedKey(QStringView line, qsizetype marker)
{
    qsizetype at = skipBlanks(line, marker + SiteKeyMarker.size());
    if (at == line.size() || line[at] != u'=')
        return QString();
    at = skipBlanks(line, at + 1);
    if (at == line.size() || line[at] != u'"')
        return QString();
    const QStringView key = line.mid(at + 1, SiteKeyLength);
    const qsizetype end = at + 1 + SiteKeyLength;
    if (key.size() != SiteKeyLength || !std::all_of(key.begin(), key.end(), isHexDigit) ||
        end >= line.size() || line[end] != u'"')
        return QString();
    return key.toString();
}

} // namespace

GalleryIdentity identifyGallery(const QString &galleryAddress, const QString &sitePrefix,
                                GalleryKind asked)
{
    if (!galleryAddress.startsWith(sitePrefix))
        return {};
    const QStringList parts =
        galleryAddress.mid(sitePrefix.size()).section(u'?', 0, 0).split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0] != u"photos" || parts[1] == u"tags")
        return {};
    GalleryIdentity gallery;
    gallery.member = parts[1];
    if (asked == GalleryKind::Tags) {
        if (parts.size() > 3 && parts[2] == u"tags") {
            gallery.kind = GalleryKind::Tags;
            gallery.tag = QUrl::fromPercentEncoding(parts[3].toUtf8());
        }
    } else if (const GalleryKind kind = galleryKind(galleryAddress, sitePrefix);
               kind != GalleryKind::Tags) { // a page's own address cannot make a tag listing
        gallery.kind = kind;
        if (kind == GalleryKind::Album)
            gallery.albumId = parts[3];
    }
    if (gallery.kind == GalleryKind::Other)
        return {};
    return gallery;
}

bool isNsid(QStringView text)
{
    const qsizetype at = text.indexOf(u"@N");
    return at > 0 && at <= 20 && text.size() == at + 4 &&
           std::all_of(text.begin(), text.begin() + at, isAsciiDigit) &&
           isAsciiDigit(text[at + 2]) && isAsciiDigit(text[at + 3]);
}

QString scanSiteKey(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (qsizetype at = line.indexOf(SiteKeyMarker); at >= 0;
             at = line.indexOf(SiteKeyMarker, at + 1)) {
            const QString key = assignedKey(line, at);
            if (!key.isEmpty())
                return key;
        }
    }
    return QString();
}

} // namespace Shutterhoard
