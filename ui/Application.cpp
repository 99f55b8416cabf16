/*
 * Gives the application its name, version and icon, adds the common options to a parser, and
 * catches what event handlers throw.
 */
#include "Application.h"

#include "ErrorBox.h"
#include "ProgramIcon.h"

#include "BuildSettings.h"

#include "JobLog.h"
#include <QCommandLineParser>

namespace Shutterhoard {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Shutterhoard"));
    setApplicationDisplayName(QStringLiteral("Shutterhoard"));
    setApplicationVersion(QStringLiteral(SHUTTERHOARD_VERSION));
    setDesktopFileName(QStringLiteral(SHUTTERHOARD_APP_ID));
    setWindowIcon(programIcon());
}

void Application::processCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Saves the photos of a Flickr gallery into a folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption verbose = verboseOption();
    parser.addOption(verbose);
    // process() rejects options the parser has not been given, so all are added before it; isSet()
    // has an answer only after it.
    parser.process(*this);
    if (parser.isSet(verbose))
        enableDiagnostics();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // An exception must not pass through Qt's event loop, so it stops here and the event counts as
    // not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCaughtError(nullptr);
    }
    return false;
}

} // namespace Shutterhoard
