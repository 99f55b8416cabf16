/*
 * Defines the job's log category, whose warning threshold keeps debug lines silent until a filter
 * rule enables them, and the option and rule for that.
 */
#include "JobLog.h"

Q_LOGGING_CATEGORY(jobLog, "shutterhoard.job", QtWarningMsg)

void Shutterhoard::enableDiagnostics()
{
    QLoggingCategory::setFilterRules(QStringLiteral("shutterhoard.*.debug=true"));
}

QCommandLineOption Shutterhoard::verboseOption()
{
    return QCommandLineOption(QStringLiteral("verbose"),
                              QStringLiteral("Write the diagnostic log to standard error."));
}
