#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Shutterhoard {

// A cookie as a browser keeps it.
struct Cookie
{
    QString domain; // without a leading dot, in lower case
    bool subdomains = false;
    QString path = QStringLiteral("/");
    bool secure = false;
    qint64 expires = 0; // Unix seconds; 0 lasts for the browser's session
    QByteArray name;
    QByteArray value;
};

// A browser's cookie as it keeps it: by its host, a leading dot for the domain and its subdomains.
Cookie storedCookie(const QString &host, const QString &name, const QString &value,
                    const QString &path);

// The domain whose cookies are the site's: the site prefix's host without "www.".
QString siteDomainOf(const QString &sitePrefix);

// Whether the cookie may go with a request: of the site's domain, not expired, and a name and
// value that keep a Cookie header whole.
bool isSiteCookie(const Cookie &cookie, const QString &siteDomain, qint64 now);

// The site's cookies of a file in the Netscape format (curl, wget and browsers' export add-ons
// write it), a file or a pipe; lines that are no cookie (comments, longer than any cookie's, with
// a NUL) are passed over. Nothing when the file ends before its end can be read, or is larger
// than any browser's cookies.
std::optional<QList<Cookie>> readCookiesFile(QIODevice &file, const QString &siteDomain,
                                             qint64 now);

// The Cookie header of a request to the host at the path: the cookies for that host, secure ones
// over https only; empty when none is.
QByteArray cookieHeader(const QList<Cookie> &cookies, const QString &host, const QString &path,
                        bool https);

// What a page's root.auth says of the visitor.
struct PageSignIn
{
    bool signedIn = false;
    QString csrf; // what every API call of a signed-in visitor carries
};

// The longest csrf the site's pages carry, with room to spare.
inline constexpr qsizetype MaxCsrfCharacters = 4096;

// root.auth = {"signedIn":true,"csrf":"…",…} on one of the page's lines; nothing when the page
// has none. A visitor is signed in only with a csrf that is one.
std::optional<PageSignIn> scanPageSignIn(const QStringList &lines);

} // namespace Shutterhoard
