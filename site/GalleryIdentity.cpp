#include "GalleryIdentity.h"

#include "PhotoAddress.h"

#include <QUrl>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr QStringView SiteKeyMarker = u"root.YUI_config.flickr.api.site_key";
constexpr qsizetype SiteKeyLength = 32;

bool isPageSegment(QStringView segment)
{
    return segment.startsWith(u"page") && segment.size() > 4 &&
           std::all_of(segment.begin() + 4, segment.end(), isAsciiDigit);
}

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
                                bool tagMode)
{
    if (!galleryAddress.startsWith(sitePrefix))
        return {};
    const QString path = galleryAddress.mid(sitePrefix.size()).section(u'?', 0, 0);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0] != u"photos")
        return {};
    GalleryIdentity gallery;
    gallery.member = parts[1];
    const QStringView rest = parts.size() > 2 ? QStringView(parts[2]) : QStringView();
    if (tagMode) {
        if (rest == u"tags" && parts.size() > 3 && gallery.member != u"tags") {
            gallery.kind = GalleryIdentity::Kind::MemberTag;
            gallery.tag = QUrl::fromPercentEncoding(parts[3].toUtf8());
        }
    } else if ((rest == u"albums" || rest == u"sets") && parts.size() > 3 &&
               std::all_of(parts[3].begin(), parts[3].end(), isAsciiDigit)) {
        gallery.kind = GalleryIdentity::Kind::Album;
        gallery.albumId = parts[3];
    } else if (rest == u"favorites") {
        gallery.kind = GalleryIdentity::Kind::Favourites;
    } else if (rest.isEmpty() || isPageSegment(rest)) {
        gallery.kind = GalleryIdentity::Kind::Photostream;
    }
    if (gallery.kind == GalleryIdentity::Kind::None || gallery.member == u"tags")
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
