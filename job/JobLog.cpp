/*
 * Defines the job's log category; its debug lines stay silent by default.
 */
#include "JobLog.h"

Q_LOGGING_CATEGORY(jobLog, "shutterhoard.job", QtWarningMsg)
