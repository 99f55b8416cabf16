#include "Application.h"

#include "ErrorBox.h"
#include "ProgramIcon.h"

#include "BuildSettings.h"

#include <exception>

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

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showErrorBox(nullptr, QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorBox(nullptr, QStringLiteral("Unknown error."));
    }
    return false;
}

} // namespace Shutterhoard
