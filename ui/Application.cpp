#include "Application.h"

#include "ErrorBox.h"

#include <exception>

namespace Shutterhoard {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Shutterhoard"));
    setApplicationDisplayName(QStringLiteral("Shutterhoard"));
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
