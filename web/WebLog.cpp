#include "WebLog.h"

#include <QString>
#include <QUrl>

Q_LOGGING_CATEGORY(webLog, "shutterhoard.web", QtWarningMsg)

namespace Shutterhoard {

QString loggedAddress(const QUrl &url, const QString &secret)
{
    if (secret.isEmpty())
        return url.toDisplayString();
    return withoutSecret(url.toDisplayString(QUrl::RemoveQuery), secret) + QStringLiteral("?…");
}

QString withoutSecret(QString text, const QString &secret)
{
    return secret.isEmpty() ? text : text.replace(secret, QStringLiteral("<key>"));
}

} // namespace Shutterhoard
