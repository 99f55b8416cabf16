#include "WebLog.h"

#include <QString>
#include <QUrl>

Q_LOGGING_CATEGORY(webLog, "shutterhoard.web", QtWarningMsg)

namespace Shutterhoard {

QString loggedAddress(const QUrl &url, bool privateQuery)
{
    return privateQuery ? url.toDisplayString(QUrl::RemoveQuery) + QStringLiteral("?…")
                        : url.toDisplayString();
}

} // namespace Shutterhoard
