#pragma once

#include <QLoggingCategory>

// The retrieval's diagnostic log (shutterhoard.web): every request with its status, bytes,
// time and reason of failure, and every redirect. Off unless turned on, with QT_LOGGING_RULES
// or the program's --verbose.
Q_DECLARE_LOGGING_CATEGORY(webLog)
