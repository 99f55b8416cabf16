#pragma once

class QCoreApplication;

namespace Shutterhoard {

struct Settings;

// shutterhoard-cli: the download job on a terminal, for scripts, timers and servers. Reads the
// command line, runs the job and answers the exit status (see the manual page).
int runCommandLine(QCoreApplication &application, const Settings &settings);

} // namespace Shutterhoard
