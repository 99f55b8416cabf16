#pragma once

#include <QLoggingCategory>

// The retrieval's diagnostic log (shutterhoard.web): every request with its status, bytes,
// time and reason of failure, and every redirect. Off unless turned on, with QT_LOGGING_RULES
// or the program's --verbose.
Q_DECLARE_LOGGING_CATEGORY(webLog)

class QUrl;
class QString;

namespace Shutterhoard {

// The address as the diagnostic log shows it: with a secret, without its query and with the
// secret masked.
QString loggedAddress(const QUrl &url, const QStringList &secrets);

// The text with every occurrence of the secret (a key) masked; as it is without a secret.
QString withoutSecret(QString text, const QStringList &secrets);

} // namespace Shutterhoard
