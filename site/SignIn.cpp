/*
 * Turns a browser's cookies into the Cookie header of a request, and reads from a page whether the
 * site took the visitor for signed in. Cookies are built by storedCookie from single fields, or by
 * readCookiesFile from lines that cookieOfLine parses and isSiteCookie accepts for the domain
 * siteDomainOf gives. cookieHeader then chooses by host, path and scheme alone; it checks neither
 * expiry nor characters, so its list has to have passed isSiteCookie before. scanPageSignIn needs
 * none of these and works on a page's lines.
 */
#include "SignIn.h"

#include "JsonCursor.h"

#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

namespace Shutterhoard {

namespace {

// Far longer than any cookie of the site; a longer line is passed over whole.
constexpr qint64 MaxCookieLine = 16 * 1024;
// Far larger than any browser's cookies; a larger file (or a device that never ends) is refused.
constexpr qint64 MaxCookiesFileBytes = 256 * 1024 * 1024;

// A blank, a control character, ";" or "," would break up a header such as "a=1; b=2", and "=" in
// a name would move the border between name and value; a value may hold "=". Empty text passes, so
// isSiteCookie looks at emptiness itself.
bool keepsAHeaderWhole(const QByteArray &text, bool isName)
{
    return std::all_of(text.begin(), text.end(), [isName](char c) {
        // Where char is signed, a byte such as 0xC3 would be negative and fail the comparison; as
        // unsigned it passes.
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7F && c != ';' && c != ',' && (!isName || c != '=');
    });
}

bool isOfDomain(const QString &host, const QString &domain)
{
    return host == domain || host.endsWith(u'.' + domain);
}

// Seconds since 1970; a number of digits beyond what 64 bits hold lasts for ever (or expired
// long ago, when negative).
std::optional<qint64> expiryOf(const QByteArray &field)
{
    // The conversion fails for a number too large as well as for no number; the digits below tell
    // the two apart.
    bool number = false;
    const qint64 expires = field.toLongLong(&number);
    if (number)
        return expires;
    const bool negative = field.startsWith('-');
    const QByteArray digits = negative ? field.mid(1) : field;
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // 1 is long past; 0 would turn an expired cookie into one that lasts for the session.
    return negative ? qint64(1) : std::numeric_limits<qint64>::max();
}

// Seven fields between tabs: domain, whether subdomains count, path, whether secure, expiry, name,
// value. A line with any other number of fields is no cookie.
std::optional<Cookie> cookieOfLine(QByteArray line)
{
    // curl marks cookies the page's scripts may not see; they are cookies all the same.
    static const QByteArray HttpOnly = "#HttpOnly_";
    // Has to come before the test for "#", which would drop these cookies as comments.
    if (line.startsWith(HttpOnly))
        line.remove(0, HttpOnly.size());
    else if (line.startsWith('#'))
        return std::nullopt;
    // Only line ends go, not all white space: a cookie with an empty value ends in a tab, which
    // the split needs to find seven fields.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.contains('\0'))
        return std::nullopt;
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 7)
        return std::nullopt;
    Cookie cookie;
    cookie.domain = QString::fromLatin1(fields[0]).toLower();
    if (cookie.domain.startsWith(u'.'))
        cookie.domain.remove(0, 1);
    // The flag decides about subdomains, not the leading dot, which is gone by now.
    cookie.subdomains = fields[1] == "TRUE";
    cookie.path = QString::fromLatin1(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    const std::optional<qint64> expires = expiryOf(fields[4]);
    // The 0 for an unreadable expiry never leaves the function: the test below refuses such a
    // line.
    cookie.expires = expires.value_or(0);
    cookie.name = fields[5];
    cookie.value = fields[6];
    if (!expires || cookie.domain.isEmpty() || !cookie.path.startsWith(u'/'))
        return std::nullopt;
    return cookie;
}

} // namespace

// secure and expires keep their defaults, false and 0, for a caller to set.
Cookie storedCookie(const QString &host, const QString &name, const QString &value,
                    const QString &path)
{
    Cookie cookie;
    const QString lower = host.toLower();
    cookie.subdomains = lower.startsWith(u'.');
    cookie.domain = cookie.subdomains ? lower.mid(1) : lower;
    cookie.name = name.toUtf8();
    cookie.value = value.toUtf8();
    cookie.path = path;
    return cookie;
}

// A prefix without a host gives an empty domain, for which isSiteCookie accepts no cookie.
QString siteDomainOf(const QString &sitePrefix)
{
    QString host = QUrl(sitePrefix).host().toLower();
    if (host.startsWith(u"www."))
        host.remove(0, 4);
    return host;
}

// A cookie that expires at this very second counts as expired; an empty value is allowed, an empty
// name is not.
bool isSiteCookie(const Cookie &cookie, const QString &siteDomain, qint64 now)
{
    return !siteDomain.isEmpty() && isOfDomain(cookie.domain, siteDomain) &&
           (cookie.expires == 0 || cookie.expires > now) && !cookie.name.isEmpty() &&
           keepsAHeaderWhole(cookie.name, true) &&
           (cookie.value.isEmpty() || keepsAHeaderWhole(cookie.value, false));
}

std::optional<QList<Cookie>> readCookiesFile(QIODevice &file, const QString &siteDomain, qint64 now)
{
    QList<Cookie> cookies;
    qint64 total = 0;
    bool cut = false; // the line read last is longer than any cookie's
    for (;;) {
        QByteArray line = file.readLine(MaxCookieLine);
        // A pipe's end shows only as nothing more; a file's, as its end (else the read failed).
        if (line.isEmpty())
            return file.isSequential() || file.atEnd() ? std::optional(cookies) : std::nullopt;
        // Counts the pieces passed over too, so an endless device without a single line end is
        // stopped as well. The cookies found until then are dropped with it.
        total += line.size();
        if (total > MaxCookiesFileBytes)
            return std::nullopt;
        // A line longer than any cookie's goes whole, the rest of it too.
        const bool rest =
            std::exchange(cut, !line.endsWith('\n') && line.size() >= MaxCookieLine - 1);
        // rest is what cut was before this piece. A line of 40,000 bytes comes in three pieces:
        // the first sets cut, the second finds both set, the third ends the line and clears cut
        // but still has rest. The line after it is read as usual.
        if (rest || cut)
            continue;
        if (const std::optional<Cookie> cookie = cookieOfLine(std::move(line));
            cookie && isSiteCookie(*cookie, siteDomain, now))
            cookies.append(*cookie);
    }
}

QByteArray cookieHeader(const QList<Cookie> &cookies, const QString &host, const QString &path,
                        bool https)
{
    QByteArray header;
    const QString lowerHost = host.toLower();
    for (const Cookie &cookie : cookies) {
        const bool hostMatches =
            cookie.subdomains ? isOfDomain(lowerHost, cookie.domain) : lowerHost == cookie.domain;
        // A path matches whole parts only: "/photos" covers "/photos" and "/photos/a", not
        // "/photosets". The last test stays within the path, which is longer than the cookie's
        // once the sizes differ.
        const bool pathMatches = path.startsWith(cookie.path) &&
                                 (cookie.path.endsWith(u'/') || path.size() == cookie.path.size() ||
                                  path.at(cookie.path.size()) == u'/');
        if (!hostMatches || !pathMatches || (cookie.secure && !https))
            continue;
        if (!header.isEmpty())
            header += "; ";
        header += cookie.name + '=' + cookie.value;
    }
    return header;
}

// The first line whose object has a boolean signedIn decides; lines that fall short of that are
// passed over, not taken as an error.
std::optional<PageSignIn> scanPageSignIn(const QStringList &lines)
{
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(u"root.auth");
        if (at < 0)
            continue;
        const qsizetype open = line.indexOf(u'{', at);
        if (open < 0)
            continue;
        const QByteArray text = QStringView(line).sliced(open).toUtf8();
        JsonCursor json(text);
        if (!json.isObjectNext())
            continue;
        PageSignIn signIn;
        bool said = false;
        json.enterObject();
        QByteArrayView key;
        while (json.nextMember(key)) {
            if (key == "signedIn") {
                const QJsonValue value = json.readValue();
                // Set only by true or false: with "signedIn":1 it stays false and the line does
                // not count.
                said = value.isBool();
                signIn.signedIn = value.toBool();
            } else if (key == "csrf") {
                signIn.csrf = json.readText();
            } else {
                json.skipValue();
            }
        }
        if (!said)
            continue;
        // Keeps the two members in step: csrf is filled exactly when signedIn is true. A csrf of
        // 4096 characters passes, one of 4097 makes the visitor signed out.
        if (signIn.csrf.isEmpty() || signIn.csrf.size() > MaxCsrfCharacters)
            signIn.signedIn = false;
        if (!signIn.signedIn)
            signIn.csrf.clear();
        return signIn;
    }
    return std::nullopt;
}

} // namespace Shutterhoard
