/*
 * Defines the web log category, which passes warnings and above by default, and masks secrets in
 * logged text.
 */
#include "WebLog.h"

#include <QString>
#include <QUrl>

Q_LOGGING_CATEGORY(webLog, "shutterhoard.web", QtWarningMsg)

namespace Shutterhoard {

QString loggedAddress(const QUrl &url, const QStringList &secrets)
{
    if (secrets.isEmpty())
        return url.toDisplayString();
    // The mark is added even if the address had no query.
    return withoutSecret(url.toDisplayString(QUrl::RemoveQuery), secrets) + QStringLiteral("?…");
}

QString withoutSecret(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // Replacing an empty string would insert the mask between all characters.
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("<key>"));
    }
    return text;
}

} // namespace Shutterhoard
