/*
 * Finds photo addresses in page lines by plain text search, without parsing the HTML. For each
 * line, harvestLine looks for a marker and then the next image start, resolves the quoted address
 * against the page, rewrites its size code and offers it to the caller's PhotoList, which decides
 * whether it is new.
 */
#include "PhotoHarvest.h"

namespace Shutterhoard {

namespace {

constexpr QStringView OwnerMarker = u"data-photo-owner=";
constexpr QStringView TagMarker = u"data-track=\"thumb\"";
constexpr QStringView ImageStart = u"<img src=\"";

// ASCII only, as a scheme requires; QChar::isLetter would accept letters of other alphabets.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool hasScheme(const QString &address)
{
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (address.isEmpty() || !isAsciiLetter(address[0]))
        return false;
    for (qsizetype i = 1; i < address.size(); ++i) {
        const QChar c = address[i];
        if (c == u':')
            return true;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

} // namespace

QStringView photoMarker(bool tagMode)
{
    return tagMode ? TagMarker : OwnerMarker;
}

QString normalizePhotoSize(QString address)
{
    for (const char16_t code : PhotoSizeSuffixes) {
        const char16_t pattern[] = {u'_', code, u'.', u'j', u'p', u'g'};
        const qsizetype at = address.indexOf(QStringView(pattern, 6));
        // Both texts are six characters long, and "o" is no size code, so a rewritten part is not
        // matched again by a later code.
        if (at >= 0)
            address.replace(at, 6, QStringLiteral("_o.jpg"));
    }
    return address;
}

QString resolvePhotoAddress(QString candidate, const QUrl &page)
{
    if (hasScheme(candidate))
        return candidate;
    // An address that cannot be resolved is offered as it stands; its transfer will fail.
    const QUrl resolved = page.resolved(QUrl(candidate));
    return resolved.isValid() && !resolved.isEmpty() ? resolved.toString() : candidate;
}

bool harvestLine(QStringView line, QStringView marker, const QUrl &page, PhotoList &photos)
{
    bool added = false;
    qsizetype at = line.indexOf(marker);
    while (at >= 0) {
        const qsizetype restStart = at + marker.size();
        const qsizetype image = line.indexOf(ImageStart, restStart);
        if (image < 0)
            break; // no image start: no later marker can find one either
        const qsizetype begin = image + ImageStart.size();
        const qsizetype end = line.indexOf(u'"', begin);
        // An image start itself contains a quote, so with none left no later image can be found.
        if (end < 0)
            break;
        if (end > begin) {
            // One string per candidate: each step below works on it in place.
            added |= photos.offer(normalizePhotoSize(
                resolvePhotoAddress(line.mid(begin, end - begin).toString(), page)));
        }
        // The search goes on from the address just read, so several markers ahead of one image
        // yield that image once.
        at = line.indexOf(marker, begin);
    }
    return added;
}

bool harvestPage(const QStringList &lines, bool tagMode, const QString &pageAddress,
                 PhotoList &photos)
{
    const QStringView marker = photoMarker(tagMode);
    const QUrl page(pageAddress);
    bool added = false;
    // The |= evaluates its right side each time, so lines after the first new photo are harvested
    // too; a short-circuiting || could skip them.
    for (const QString &line : lines)
        added |= harvestLine(line, marker, page, photos);
    return added;
}

} // namespace Shutterhoard
