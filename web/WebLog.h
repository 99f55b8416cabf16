#pragma once

#include <QLoggingCategory>

// The retrieval's diagnostic log (shutterhoard.web): every request with its status, bytes,
// time and reason of failure, and every redirect. Off unless turned on, with QT_LOGGING_RULES
// or the program's --verbose.
Q_DECLARE_LOGGING_CATEGORY(webLog)

class QUrl;
class QString;

namespace Shutterhoard {

// The address as the diagnostic log shows it; without its query when that holds a key.
QString loggedAddress(const QUrl &url, bool privateQuery);

} // namespace Shutterhoard
