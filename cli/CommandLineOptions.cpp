#include "CommandLineOptions.h"

#include "SignInSources.h"

namespace Shutterhoard {

std::optional<QString> takeFirefoxOption(QStringList &arguments)
{
    static const QString Option = QStringLiteral("--cookies-from-firefox");
    std::optional<QString> firefox;
    for (auto argument = arguments.begin(); argument != arguments.end();) {
        if (*argument == Option || argument->startsWith(Option + u'=')) {
            firefox = QStringLiteral("firefox:") + argument->mid(Option.size() + 1);
            argument = arguments.erase(argument);
        } else {
            ++argument;
        }
    }
    return firefox;
}

QString browserKeys()
{
    QStringList keys;
    for (Browser browser : allBrowsers())
        keys.append(browserKey(browser));
    return keys.join(QStringLiteral(", "));
}

std::optional<SignInSource> browserSource(const QString &given)
{
    const qsizetype colon = given.indexOf(u':');
    const std::optional<Browser> browser = browserOfKey(given.left(colon).toLower());
    if (!browser)
        return std::nullopt;
    return SignInSource{SignInSource::Kind::Browser, colon < 0 ? QString() : given.mid(colon + 1),
                        *browser};
}

} // namespace Shutterhoard
