/*
 * Rewrites and takes apart addresses as plain text: it brings other host names into the configured
 * prefix's form, adds or cuts page parts, and reads a page's og:url value. The functions hold no
 * state and request nothing. The site rewriting and the cuts give back an address they do not
 * apply to unchanged, while the lookups give an empty result. pageAddress relies on a path already
 * closed by a slash, as withClosingSlash leaves it.
 */
#include "GalleryAddress.h"

#include "PhotoAddress.h"

#include <QRegularExpression>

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
    // Searched from the marker on, so a content value standing earlier in the line is not taken.
    const qsizetype start = line.indexOf(ValueStart, marker);
    if (start < 0)
        return QString();
    const qsizetype valueBegin = start + ValueStart.size();
    const qsizetype valueEnd = line.indexOf(u'"', valueBegin);
    if (valueEnd < 0)
        return QString();
    return line.mid(valueBegin, valueEnd - valueBegin);
}

// Where the address's path ends: at its query or fragment, if any.
qsizetype pathEnd(const QString &address)
{
    // With neither sign present this is the address's size, so callers can use left() and mid()
    // without a special case.
    const auto end = std::find_if(address.begin(), address.end(),
                                  [](QChar c) { return c == u'?' || c == u'#'; });
    return end - address.begin();
}

} // namespace

bool isTagListing(const QString &address)
{
    return address.contains(TagPart);
}

QString toSitePrefixForm(const QString &address, const QString &sitePrefix)
{
    const qsizetype schemeEnd = sitePrefix.indexOf(u"://");
    if (schemeEnd < 0 || !sitePrefix.endsWith(u'/'))
        return address;
    const QString host = sitePrefix.mid(schemeEnd + 3).chopped(1);
    const QString bare = host.startsWith(u"www.") ? host.mid(4) : host;
    const QStringList hosts{QStringLiteral("www.") + bare, bare, QStringLiteral("m.") + bare,
                            QStringLiteral("secure.") + bare};
    for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("http")}) {
        for (const QString &form : hosts) {
            // The closing slash belongs to the comparison: without it "example.com.other/" would
            // pass as the host.
            const QString prefix = scheme + QStringLiteral("://") + form + u'/';
            if (prefix != sitePrefix && address.startsWith(prefix))
                return sitePrefix + address.mid(prefix.size());
        }
    }
    return address;
}

std::optional<QString> photoHostPath(const QString &address, const QString &photoHostPrefix)
{
    if (photoHostPrefix.isEmpty())
        return std::nullopt;
    static const QRegularExpression olderHost(
        QStringLiteral("^https?://(?:farm[0-9]+\\.static\\.flickr\\.com|(?:farm|c)[0-9]+"
                       "\\.staticflickr\\.com)/"),
        QRegularExpression::CaseInsensitiveOption);
    // Stays empty when the prefix has neither scheme. The loop must skip it then, since every
    // address starts with an empty string and would come back whole.
    QString otherScheme;
    if (photoHostPrefix.startsWith(u"https://"))
        otherScheme = QStringLiteral("http://") + photoHostPrefix.mid(8);
    else if (photoHostPrefix.startsWith(u"http://"))
        otherScheme = QStringLiteral("https://") + photoHostPrefix.mid(7);
    for (const QString &prefix : {photoHostPrefix, otherScheme}) {
        if (!prefix.isEmpty() && address.startsWith(prefix))
            return address.mid(prefix.size());
    }
    if (const QRegularExpressionMatch older = olderHost.match(address); older.hasMatch())
        return address.mid(older.capturedLength());
    return std::nullopt;
}

bool isPageSegment(QStringView part)
{
    // "page" alone is no page part; "page2" is, and so is "page0", as the number's value is not
    // looked at.
    return part.startsWith(u"page") && part.size() > 4 &&
           std::all_of(part.begin() + 4, part.end(), isAsciiDigit);
}

QString pageAddress(const QString &galleryAddress, int page)
{
    if (page == 1)
        return galleryAddress;
    // Page 3 of ".../5/?a=b" is ".../5/page3/?a=b"; without the slash before the query it would
    // become "5page3".
    const qsizetype end = pathEnd(galleryAddress);
    return galleryAddress.left(end) + QStringLiteral("page") + QString::number(page) + u'/' +
           galleryAddress.mid(end);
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
    // The search starts behind the slash that ends "/tags/", so a tag that itself begins with
    // "page" is kept: "/tags/page1/page2/" is cut to "/tags/page1/".
    const qsizetype tail = address.indexOf(PageTail, tags + TagPart.size());
    return tail < 0 ? address : address.left(tail + 1);
}

QString withClosingSlash(const QString &address)
{
    const qsizetype end = pathEnd(address);
    // An empty path has no last character to look at; it gets its slash below.
    if (end > 0 && address[end - 1] == u'/')
        return address;
    return address.left(end) + u'/' + address.mid(end);
}

} // namespace Shutterhoard
