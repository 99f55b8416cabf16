#include "Application.h"
#include "DownloadService.h"
#include "DownloadWindow.h"
#include "Settings.h"
#include "TerminationSignals.h"

#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    Shutterhoard::Application application(argc, argv);
    QCommandLineParser commandLine;
    application.processCommandLine(commandLine);
    Shutterhoard::DownloadService service; // one for the program's life, so connections are reused
    Shutterhoard::DownloadWindow window(Shutterhoard::Settings::fromBuild(), service,
                                        Shutterhoard::SignInAccess());
    // A logout, Ctrl-C or kill acts as Stop and Close: no transfer is left half-written.
    Shutterhoard::TerminationSignals termination;
    QObject::connect(&termination, &Shutterhoard::TerminationSignals::received, &window,
                     &Shutterhoard::DownloadWindow::stopAndClose);
    window.show();
    return application.exec();
}
