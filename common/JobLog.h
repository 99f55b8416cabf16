#pragma once

#include <QCommandLineOption>
#include <QLoggingCategory>

// The job's diagnostic log (shutterhoard.job): pages harvested, photos' outcomes, waits. Off
// unless turned on, with QT_LOGGING_RULES or the program's --verbose.
Q_DECLARE_LOGGING_CATEGORY(jobLog)

namespace Shutterhoard {

// Turns on the whole diagnostic log (shutterhoard.*) on standard error, as --verbose does.
void enableDiagnostics();

// The programs' --verbose option, which does that.
QCommandLineOption verboseOption();

} // namespace Shutterhoard
