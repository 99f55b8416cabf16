/*
 * Gets the site's sign-in cookies from a cookies file or from a Firefox profile. readSignIn()
 * picks the source; for Firefox it first finds the profile folder, which must lie inside home, and
 * then reads that profile's cookie database without writing to it. A source that yields no cookies
 * gives a problem text instead, while the kind None gives neither.
 */
#include "SignInSources.h"

#include "JobLog.h"
#include "JobTexts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace Shutterhoard {

namespace {

// Firefox writes milliseconds where it once wrote seconds.
constexpr qint64 MillisecondsFrom = 100000000000LL;

// The folder of the profile the name gives (the default one without a name), when it lies
// inside home.
QString firefoxProfile(const QString &name, const QString &home)
{
    const QString firefox = home + QStringLiteral("/.mozilla/firefox");
    const QSettings ini(firefox + QStringLiteral("/profiles.ini"), QSettings::IniFormat);
    QString chosen;
    QString fallback;
    for (const QString &group : ini.childGroups()) {
        const QString path = ini.value(group + QStringLiteral("/Path")).toString();
        if (path.isEmpty())
            continue;
        const bool relative = ini.value(group + QStringLiteral("/IsRelative"), 1).toInt() == 1;
        const QString folder = relative ? firefox + u'/' + path : path;
        if (!name.isEmpty()) {
            if (group.startsWith(u"Profile") &&
                ini.value(group + QStringLiteral("/Name")).toString() == name)
                chosen = folder;
        } else if (group.startsWith(u"Install")) {
            // The profile the installed Firefox starts with.
            chosen = ini.value(group + QStringLiteral("/Default")).toString();
            chosen = chosen.isEmpty() ? QString() : firefox + u'/' + chosen;
        } else if (group.startsWith(u"Profile") &&
                   (fallback.isEmpty() ||
                    ini.value(group + QStringLiteral("/Default")).toInt() == 1)) {
            fallback = folder;
        }
    }
    // A name that matches no profile leaves both texts empty, so the result is no profile rather
    // than the default one.
    const QString profile = chosen.isEmpty() ? fallback : chosen;
    // Both paths are resolved before they are compared, so a link or ".." that leads out of home
    // is noticed, and a home that is itself a link still matches. A missing folder resolves to an
    // empty text. The added slash keeps /home/user2 from counting as inside /home/user.
    const QString inside = QFileInfo(profile).canonicalFilePath();
    const QString homeFolder = QFileInfo(home).canonicalFilePath();
    if (inside.isEmpty() || homeFolder.isEmpty() || !inside.startsWith(homeFolder + u'/'))
        return QString(); // a profile elsewhere is no profile of this user's
    return inside;
}

QList<Cookie> firefoxCookies(const QString &database, const QString &siteDomain, bool &read)
{
    static std::atomic_int connections{0};
    // Qt's connection names are shared by the whole program, and adding a name again replaces its
    // connection; the counter keeps calls apart, on several threads too.
    const QString connection = QStringLiteral("firefox-cookies-%1").arg(++connections);
    QList<Cookie> cookies;
    {
        // The inner block ends the database and query objects before removeDatabase(), which needs
        // the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Immutable: no lock is taken and no journal is read, so a running Firefox is neither
        // stopped nor disturbed.
        QUrl uri = QUrl::fromLocalFile(database);
        uri.setQuery(QStringLiteral("immutable=1"));
        // Fully encoded, so that a "?" or "#" in a folder's name is not taken for the start of the
        // query or the fragment.
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        read = db.open();
        QSqlQuery query(db);
        read = read && query.exec(QStringLiteral(
                           "SELECT host, name, value, path, expiry, isSecure FROM moz_cookies"));
        if (!read)
            qCDebug(jobLog).noquote() << "Firefox's cookies unread:" << query.lastError().text();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        while (read && query.next()) {
            Cookie cookie;
            const QString host = query.value(0).toString().toLower();
            cookie.subdomains = host.startsWith(u'.');
            cookie.domain = cookie.subdomains ? host.mid(1) : host;
            cookie.name = query.value(1).toString().toUtf8();
            cookie.value = query.value(2).toString().toUtf8();
            cookie.path = query.value(3).toString();
            cookie.expires = query.value(4).toLongLong();
            // 1700000000000 is over the limit and becomes 1700000000; a value already in seconds
            // stays. This must come before isSiteCookie(), which is given the current time in
            // seconds.
            if (cookie.expires > MillisecondsFrom)
                cookie.expires /= 1000;
            cookie.secure = query.value(5).toInt() != 0;
            if (cookie.path.startsWith(u'/') && isSiteCookie(cookie, siteDomain, now))
                cookies.append(cookie);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return cookies;
}

} // namespace

SignInRead readSignIn(const SignInSource &source, const QString &sitePrefix, const QString &home)
{
    SignInRead signIn;
    const QString domain = siteDomainOf(sitePrefix);
    switch (source.kind) {
    case SignInSource::Kind::None:
        return signIn;
    case SignInSource::Kind::CookiesFile: {
        QFile file(source.path);
        std::optional<QList<Cookie>> cookies;
        if (file.open(QIODevice::ReadOnly))
            cookies = readCookiesFile(file, domain, QDateTime::currentSecsSinceEpoch());
        if (cookies && !cookies->isEmpty())
            signIn.cookies = *cookies;
        else
            signIn.problem = JobTexts::cannotReadSignIn(source.path);
        return signIn;
    }
    case SignInSource::Kind::Firefox: {
        // For this kind source.path holds a profile's name, not a path; an empty one asks for the
        // default profile.
        const QString profile = firefoxProfile(source.path, home);
        // Without a profile this is "/cookies.sqlite"; the test for an empty profile below keeps
        // that from being opened.
        const QString database = profile + QStringLiteral("/cookies.sqlite");
        const QFileInfo file(database);
        bool read = false;
        // A link may lead anywhere: only the profile's own file is read.
        if (!profile.isEmpty() && file.isFile() && !file.isSymLink())
            signIn.cookies = firefoxCookies(database, domain, read);
        if (!read || signIn.cookies.isEmpty())
            signIn.problem = JobTexts::cannotReadSignIn(
                profile.isEmpty() ? home + QStringLiteral("/.mozilla/firefox") : database);
        return signIn;
    }
    }
    return signIn;
}

} // namespace Shutterhoard
