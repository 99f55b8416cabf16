/*
 * Tests and resolves the addresses of photos, and reads a photo's id out of a file name. The
 * character tests accept ASCII only and are shared by the parsers below. photoFileId walks a name
 * from left to right with one position that each skip moves on, and gives 0 as soon as a part does
 * not fit; imageFilePhotoId first removes a "_d" before the extension and then relies on it.
 */
#include "PhotoAddress.h"

#include <algorithm>

namespace Shutterhoard {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool hasScheme(const QString &address)
{
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (address.isEmpty() || !isAsciiLetter(address[0]))
        return false;
    // Any other character before the first colon means a relative address: "a/b:c" stops at the
    // slash, and "photo.jpg" runs out without a colon.
    for (qsizetype i = 1; i < address.size(); ++i) {
        const QChar c = address[i];
        if (c == u':')
            return true;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

// Moves at past the characters that pass the test; the count taken.
template <typename Test> qsizetype skip(QStringView text, qsizetype &at, Test test)
{
    const qsizetype from = at;
    while (at < text.size() && test(text[at]))
        ++at;
    return at - from;
}

} // namespace

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

bool isAsciiLettersAndDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isAsciiLetterOrDigit);
}

QString resolvePhotoAddress(QString candidate, const QUrl &page)
{
    if (hasScheme(candidate))
        return candidate;
    // An address that cannot be resolved is offered as it stands; its transfer will fail.
    const QUrl resolved = page.resolved(QUrl(candidate));
    // Escapes stay as written (a%20b stays a%20b), so the name matches the absolute form's.
    return resolved.isValid() && !resolved.isEmpty() ? resolved.toString(QUrl::EncodeSpaces)
                                                     : candidate;
}

bool isWebAddress(const QString &address)
{
    // Compared by hand: listings offer this test dozens of addresses a photo.
    static constexpr char16_t Scheme[] = u"https://";
    qsizetype at = 0;
    for (; at < 8 && at < address.size(); ++at) {
        char16_t c = address[at].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (at == 4 && c == u':')
            return address.size() >= 7 && address[5] == u'/' && address[6] == u'/';
        if (c != Scheme[at])
            return false;
    }
    // A text that ends early, such as "https:/", matches as far as it goes but stops at 7.
    return at == 8;
}

quint64 photoFileId(QStringView address)
{
    QStringView name = address;
    if (const qsizetype end = name.indexOf(u'?'); end >= 0)
        name = name.left(end);
    // The query is already cut, so a slash inside it cannot be taken for the last one. Without any
    // slash, -1 + 1 keeps the whole text.
    name = name.mid(name.lastIndexOf(u'/') + 1);

    qsizetype at = 0;
    const qsizetype digits = skip(name, at, isAsciiDigit);
    // Any number of 19 digits fits a quint64. The end is tested before name[at++] reads a
    // character, here and at the dot.
    if (digits == 0 || digits > 19 || at == name.size() || name[at++] != u'_')
        return 0;
    if (skip(name, at, isHexDigit) == 0 || at == name.size())
        return 0;
    // The size part is optional: "12_ab.jpg" and "12_ab_b.jpg" both give 12, while
    // "12_ab_large.jpg" gives 0.
    if (name[at] == u'_') {
        ++at;
        const qsizetype size = skip(name, at, isAsciiLetterOrDigit);
        if (size == 0 || size > 3)
            return 0;
    }
    if (at == name.size() || name[at++] != u'.')
        return 0;
    const QStringView extension = name.mid(at);
    for (const QStringView photo : {u"jpg", u"jpeg", u"png", u"gif"}) {
        if (extension.compare(photo, Qt::CaseInsensitive) == 0)
            return name.left(digits).toULongLong();
    }
    return 0;
}

quint64 imageFilePhotoId(QStringView name)
{
    const qsizetype extension = name.lastIndexOf(u'.');
    // "12_ab_b_d.jpg" becomes "12_ab_b.jpg" and gives 12; unchanged, it would fail at the third
    // underscore. Requiring an index of at least 2 also covers a name without a dot, where it is
    // -1.
    if (extension >= 2 && name.mid(extension - 2, 2) == u"_d")
        return photoFileId(name.left(extension - 2).toString() + name.mid(extension).toString());
    return photoFileId(name);
}

} // namespace Shutterhoard
