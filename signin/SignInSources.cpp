#include "SignInSources.h"

#include "ChromiumCookies.h"
#include "CookieStores.h"
#include "JobTexts.h"

#include <QDateTime>
#include <QFile>

namespace Shutterhoard {

namespace {

SignInRead fromCookiesFile(const QString &path, const QString &domain)
{
    SignInRead signIn;
    QFile file(path);
    std::optional<QList<Cookie>> cookies;
    if (file.open(QIODevice::ReadOnly))
        cookies = readCookiesFile(file, domain, QDateTime::currentSecsSinceEpoch());
    if (cookies && !cookies->isEmpty())
        signIn.cookies = *cookies;
    else
        signIn.problem = JobTexts::cannotReadSignIn(path);
    return signIn;
}

SignInRead fromBrowser(const SignInSource &source, const QString &domain,
                       const SignInAccess &access, const std::function<bool()> &goesOn)
{
    SignInRead signIn;
    const ProfileFolder profile = findProfile(source.browser, source.path, access.folders);
    if (profile.path.isEmpty()) {
        signIn.problem = profile.problem;
        return signIn;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (source.browser == Browser::Firefox) {
        const std::optional<QList<Cookie>> cookies =
            firefoxCookies(profile.path, domain, now, access, goesOn);
        if (cookies && !cookies->isEmpty())
            signIn.cookies = *cookies;
        else
            signIn.problem =
                JobTexts::cannotReadSignIn(profile.path + QStringLiteral("/cookies.sqlite"));
        return signIn;
    }
    const ChromiumRead read =
        chromiumCookies(source.browser, profile.path, domain, now, access, goesOn);
    signIn.cookies = read.cookies;
    if (read.read && read.cookies.isEmpty() && read.undecrypted > 0)
        signIn.problem = JobTexts::keyringGaveNoKey(read.database);
    else if (read.cookies.isEmpty())
        signIn.problem = JobTexts::cannotReadSignIn(read.database);
    return signIn;
}

} // namespace

SignInRead readSignIn(const SignInSource &source, const QString &sitePrefix,
                      const SignInAccess &access, const std::function<bool()> &goesOn)
{
    const QString domain = siteDomainOf(sitePrefix);
    switch (source.kind) {
    case SignInSource::Kind::None:
        break;
    case SignInSource::Kind::CookiesFile:
        return fromCookiesFile(source.path, domain);
    case SignInSource::Kind::Browser:
        return fromBrowser(source, domain, access, goesOn);
    }
    return {};
}

QString signInSourceName(const SignInSource &source)
{
    if (source.kind == SignInSource::Kind::CookiesFile)
        return u'"' + source.path + u'"';
    return browserTitle(source.browser);
}

} // namespace Shutterhoard
