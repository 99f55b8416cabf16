#include "GalleryIdentity.h"

#include "GalleryAddress.h"
#include "PhotoAddress.h"

#include <QUrl>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr QStringView SiteKeyMarker = u"root.YUI_config.flickr.api.site_key";
constexpr qsizetype SiteKeyLength = 32;
constexpr qsizetype MaxIdDigits = 30;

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

bool isId(QStringView part)
{
    return !part.isEmpty() && part.size() <= MaxIdDigits &&
           std::all_of(part.begin(), part.end(), isAsciiDigit);
}

// Puts the part into the field its placeholder names; false when the part does not fit.
bool takePart(QStringView placeholder, const QString &part, GalleryIdentity &gallery)
{
    if (placeholder == u"{member}") {
        gallery.member = part;
        return part != u"tags";
    }
    if (placeholder == u"{tag}") {
        gallery.tag = QUrl::fromPercentEncoding(part.toUtf8());
        return !gallery.tag.isEmpty();
    }
    if (placeholder == u"{group}") {
        gallery.group = part;
        return true;
    }
    QString *id = placeholder == u"{album}"     ? &gallery.albumId
                  : placeholder == u"{gallery}" ? &gallery.galleryId
                  : placeholder == u"{photo}"   ? &gallery.photoId
                                                : nullptr;
    if (!id)
        return part == placeholder; // a literal part
    *id = part;
    return isId(part);
}

bool fits(const GalleryKindRule &rule, QStringView pattern, const QStringList &parts,
          GalleryIdentity &gallery)
{
    const QList<QStringView> placeholders = pattern.split(u'/');
    if (pattern.isEmpty() || parts.size() < placeholders.size())
        return false;
    gallery = GalleryIdentity{};
    gallery.kind = rule.kind;
    for (qsizetype i = 0; i < placeholders.size(); ++i) {
        if (!takePart(placeholders[i], parts[i], gallery))
            return false;
    }
    const qsizetype rest = parts.size() - placeholders.size();
    return rest == 0 || rule.pageAnyTail || (rest == 1 && isPageSegment(parts.last()));
}

} // namespace

GalleryIdentity identifyGallery(const QString &address, const QString &sitePrefix)
{
    if (!address.startsWith(sitePrefix))
        return {};
    QStringView path = QStringView(address).mid(sitePrefix.size());
    for (const char16_t end : {u'?', u'#'}) {
        if (const qsizetype at = path.indexOf(end); at >= 0)
            path = path.left(at);
    }
    const QStringList parts = path.toString().split(u'/', Qt::SkipEmptyParts);
    for (const GalleryKindRule &rule : galleryKindRules()) {
        for (const QStringView pattern : rule.patterns) {
            GalleryIdentity gallery;
            if (fits(rule, pattern, parts, gallery))
                return gallery;
        }
    }
    return {};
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
