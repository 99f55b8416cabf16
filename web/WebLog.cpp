#include "WebLog.h"

Q_LOGGING_CATEGORY(webLog, "shutterhoard.web", QtWarningMsg)
