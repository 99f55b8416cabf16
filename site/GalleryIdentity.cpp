/*
 * Matches addresses against the patterns of the gallery kinds' rows and turns them into a
 * GalleryIdentity, and builds addresses back from one. identifyGallery chooses between photo host
 * and site, identifyPath splits off the query and tries the rows in order, and fits compares one
 * pattern part by part while takePart fills the fields. The first fitting pattern wins, so the
 * order of the rows decides between kinds of the same shape. Separately, it finds the site key in
 * a page's lines and checks the form of an NSID.
 */
#include "GalleryIdentity.h"

#include "GalleryAddress.h"
#include "PhotoAddress.h"

#include <QDate>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr QStringView SiteKeyMarker = u"root.YUI_config.flickr.api.site_key";
constexpr qsizetype SiteKeyLength = 32;
constexpr qsizetype MaxIdDigits = 30;

// May return the line's size, so callers compare with it before they read a character.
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
    // mid() gives fewer characters when the line ends early, which the size check below catches.
    // The quote must follow directly, so a key of 33 digits is refused and not cut to 32.
    const QStringView key = line.mid(at + 1, SiteKeyLength);
    const qsizetype end = at + 1 + SiteKeyLength;
    if (key.size() != SiteKeyLength || !std::all_of(key.begin(), key.end(), isHexDigit) ||
        end >= line.size() || line[end] != u'"')
        return QString();
    return key.toString();
}

bool isId(QStringView part)
{
    // Ids stay text, so one too long for an integer type still passes up to the bound.
    return !part.isEmpty() && part.size() <= MaxIdDigits &&
           std::all_of(part.begin(), part.end(), isAsciiDigit);
}

// A date's part: a year of four digits, a month or a day of one or two.
bool takeDatePart(QStringView placeholder, const QString &part, QList<int> &date)
{
    // Just the length is checked here: "7" and "07" both pass as a month, and so does "13", which
    // takeSpan refuses later.
    const bool length = placeholder == u"{year}" ? part.size() == 4 : part.size() <= 2;
    if (!length || part.isEmpty() || !std::all_of(part.begin(), part.end(), isAsciiDigit))
        return false;
    // At most four ASCII digits get here, so the conversion cannot overflow. Parts are kept in the
    // pattern's order, and takeSpan reads them by position as year, month, day.
    date.append(part.toInt());
    return true;
}

// Puts the part into the field its placeholder names; false when the part does not fit.
bool takePart(QStringView placeholder, const QString &part, GalleryIdentity &gallery,
              QList<int> &date)
{
    // The field may already be written when the answer is false, so a gallery that failed a
    // pattern must not be used further.
    if (placeholder == u"{year}" || placeholder == u"{month}" || placeholder == u"{day}")
        return takeDatePart(placeholder, part, date);
    if (placeholder == u"{member}") {
        gallery.member = part;
        // "tags" in the member's place is refused, so a pattern with a member does not claim a tag
        // address and the later patterns get their turn.
        return part != u"tags";
    }
    if (placeholder == u"{tag}") {
        // "new%20york" is kept as "new york"; a "+" in the path stays a "+".
        gallery.tag = QUrl::fromPercentEncoding(part.toUtf8());
        return !gallery.tag.isEmpty();
    }
    if (placeholder == u"{group}") {
        gallery.group = part;
        return true;
    }
    // Fits whatever stands there, and the value is not kept.
    if (placeholder == u"{code}")
        return true;
    if (placeholder == u"{server}" || placeholder == u"{farm}")
        return isId(part);
    if (placeholder == u"{image}") {
        const quint64 id = imageFilePhotoId(part);
        gallery.photoId = id ? QString::number(id) : QString();
        return id != 0;
    }
    // These placeholders differ only in the field they fill. A null pointer means the pattern's
    // part is none of them and has to equal the address's part exactly, letter case included.
    QString *id = placeholder == u"{album}"        ? &gallery.albumId
                  : placeholder == u"{gallery}"    ? &gallery.galleryId
                  : placeholder == u"{photo}"      ? &gallery.photoId
                  : placeholder == u"{collection}" ? &gallery.collectionId
                                                   : nullptr;
    if (!id)
        return part == placeholder; // a literal part
    *id = part;
    return isId(part);
}

// The span of the year, month or day the date's parts name, as the row's parameters take it;
// false when no such date exists.
bool takeSpan(const GalleryKindRule &rule, const QList<int> &date, GalleryIdentity &gallery)
{
    // A pattern without date parts fits and adds no parameters.
    if (date.isEmpty())
        return true;
    // A month or a day the address leaves out is the first; one it gives as "00" is none.
    const QDate first(date[0], date.size() > 1 ? date[1] : 1, date.size() > 2 ? date[2] : 1);
    if (date[0] < 1 || !first.isValid())
        return false;
    // For 2024/02 the first day is 2024-02-01; a month on is 2024-03-01, and a day back gives
    // 2024-02-29, so month lengths and leap years need no table. A year alone ends on its 31
    // December.
    const QDate last = date.size() == 3   ? first
                       : date.size() == 2 ? first.addMonths(1).addDays(-1)
                                          : QDate(date[0], 12, 31);
    const auto [from, to] = rule.spanParameters;
    // A row with a single parameter gets the first day alone, without a time.
    if (to.isEmpty()) {
        gallery.parameters.append({from.toString(), first.toString(u"yyyy-MM-dd")});
        return true;
    }
    // A date's format has no time fields, so these digits are copied as written; the span runs
    // from the first day's first second to the last day's last.
    gallery.parameters.append({from.toString(), first.toString(u"yyyy-MM-dd 00:00:00")});
    gallery.parameters.append({to.toString(), last.toString(u"yyyy-MM-dd 23:59:59")});
    return true;
}

// The items of the query the row passes on, decoded; "+" is a blank, as forms write it.
void takeQuery(const GalleryKindRule &rule, QString query, GalleryIdentity &gallery)
{
    // Must happen before the decoding: "red+car%2Bvan" becomes "red car+van", whereas afterwards a
    // real plus could not be told from a blank.
    const QUrlQuery items(query.replace(u'+', QStringLiteral("%20")));
    for (const QStringView name : rule.queryParameters) {
        // An item that is present but empty is still passed on; one that is missing adds nothing.
        if (!name.isEmpty() && items.hasQueryItem(name.toString()))
            gallery.parameters.append(
                {name.toString(), items.queryItemValue(name.toString(), QUrl::FullyDecoded)});
    }
}

// The query's item that the pattern's "?<name>=<placeholder>" names fits its placeholder.
bool fitsQuery(QStringView wanted, const QString &query, GalleryIdentity &gallery, QList<int> &date)
{
    const qsizetype equals = wanted.indexOf(u'=');
    const QString name = wanted.left(equals).toString();
    const QUrlQuery items(query);
    return equals > 0 && items.hasQueryItem(name) &&
           takePart(wanted.mid(equals + 1), items.queryItemValue(name, QUrl::FullyDecoded), gallery,
                    date);
}

bool fits(const GalleryKindRule &rule, QStringView pattern, const QStringList &parts,
          const QString &query, GalleryIdentity &gallery)
{
    // Without a "?" this is -1, and left(-1) gives the whole pattern.
    const qsizetype queryAt = pattern.indexOf(u'?');
    const QList<QStringView> placeholders = pattern.left(queryAt).split(u'/');
    if (pattern.isEmpty() || parts.size() < placeholders.size())
        return false;
    gallery = GalleryIdentity{};
    gallery.kind = rule.kind;
    QList<int> date;
    for (qsizetype i = 0; i < placeholders.size(); ++i) {
        if (!takePart(placeholders[i], parts[i], gallery, date))
            return false;
    }
    if (queryAt >= 0 && !fitsQuery(pattern.mid(queryAt + 1), query, gallery, date))
        return false;
    // Beyond the pattern's own parts the path may hold one "pageN", or anything when the row has
    // pageAnyTail. With a pattern of two parts, "a/b/page3" fits and "a/b/c" is left to later
    // patterns. takeSpan comes last because it adds parameters.
    const qsizetype rest = parts.size() - placeholders.size();
    return (rest == 0 || rule.pageAnyTail || (rest == 1 && isPageSegment(parts.last()))) &&
           takeSpan(rule, date, gallery);
}

// The gallery of the first row on that host whose pattern fits the address's path.
GalleryIdentity identifyPath(QStringView path, bool onPhotoHost)
{
    // The fragment goes first, since a "?" behind the "#" belongs to the fragment and starts no
    // query.
    if (const qsizetype at = path.indexOf(u'#'); at >= 0)
        path = path.left(at);
    QString query;
    if (const qsizetype at = path.indexOf(u'?'); at >= 0) {
        query = path.mid(at + 1).toString();
        path = path.left(at);
    }
    // Empty parts are dropped, so doubled, leading and closing slashes make no difference to the
    // match.
    const QStringList parts = path.toString().split(u'/', Qt::SkipEmptyParts);
    for (const GalleryKindRule &rule : galleryKindRules()) {
        for (const QStringView pattern : rule.patterns) {
            GalleryIdentity gallery;
            if (rule.onPhotoHost == onPhotoHost && fits(rule, pattern, parts, query, gallery)) {
                takeQuery(rule, query, gallery);
                return gallery;
            }
        }
    }
    return {};
}

} // namespace

GalleryIdentity identifyGallery(const QString &address, const QString &sitePrefix,
                                const QString &photoHostPrefix)
{
    // The photo host's files first: its prefix may lie under the site's.
    if (const std::optional<QString> path = photoHostPath(address, photoHostPrefix)) {
        // A path that fits none of the photo host's rows is not given up: it is still tried as an
        // address of the site below.
        if (GalleryIdentity file = identifyPath(*path, true); file.kind != GalleryKind::Other)
            return file;
    }
    if (!address.startsWith(sitePrefix))
        return {};
    return identifyPath(QStringView(address).mid(sitePrefix.size()), false);
}

QString followedAddress(const GalleryIdentity &gallery, const QString &address,
                        const QString &sitePrefix)
{
    if (!gallery.rule().onPhotoHost)
        return address;
    // Needs the photoId that takePart stored. Unlike galleryAddress, this adds no slash at the
    // end.
    return sitePrefix + ruleOf(GalleryKind::PhotoById)
                            .patterns[0]
                            .toString()
                            .replace(QStringLiteral("{photo}"), gallery.photoId);
}

// The row's subject decides whether the id goes into galleryId or albumId. Its form is not checked
// here.
GalleryIdentity listedGallery(GalleryKind kind, const QString &member, const QString &id)
{
    GalleryIdentity gallery;
    gallery.kind = kind;
    gallery.member = member;
    (ruleOf(kind).subject == ListingSubject::Gallery ? gallery.galleryId : gallery.albumId) = id;
    return gallery;
}

QString galleryAddress(const GalleryIdentity &gallery, const QString &sitePrefix)
{
    QString address = sitePrefix;
    // Parts other than the placeholders below are copied as they stand. The long gallery id
    // "12-345" gives "345", and an id without a hyphen stays whole. The prefix has to bring its
    // own closing slash, as none is put before the first part.
    for (const QStringView part : gallery.rule().patterns[0].split(u'/')) {
        address += part == u"{member}"       ? gallery.member
                   : part == u"{album}"      ? gallery.albumId
                   : part == u"{gallery}"    ? gallery.galleryId.section(u'-', -1)
                   : part == u"{group}"      ? gallery.group
                   : part == u"{photo}"      ? gallery.photoId
                   : part == u"{collection}" ? gallery.collectionId
                                             : part.toString();
        address += u'/';
    }
    return address;
}

bool isNsid(QStringView text)
{
    const qsizetype at = text.indexOf(u"@N");
    // For "12345678@N00" the marker is at 8 and the size is 12. The size check comes before the
    // last two digits are read, which keeps both indexes inside the text.
    return at > 0 && at <= 20 && text.size() == at + 4 &&
           std::all_of(text.begin(), text.begin() + at, isAsciiDigit) &&
           isAsciiDigit(text[at + 2]) && isAsciiDigit(text[at + 3]);
}

QString scanSiteKey(const QStringList &lines)
{
    for (const QString &line : lines) {
        // A line may name the marker without assigning a well-formed key, so each further
        // occurrence is tried before the next line.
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
