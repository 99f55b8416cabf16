// Saves a picture of the main window in its start state, for the README.
#include "Application.h"
#include "DownloadService.h"
#include "DownloadWindow.h"
#include "Settings.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    Shutterhoard::Application application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    Shutterhoard::DownloadService service;
    Shutterhoard::DownloadWindow window(Shutterhoard::Settings::fromBuild(), service,
                                        Shutterhoard::SignInAccess());
    window.show();
    const QString output = QString::fromLocal8Bit(argv[1]);
    // The window gets 200 ms of running event loop to be laid out and painted before it is
    // grabbed. Capturing by reference works because exec() keeps main's locals alive, and a failed
    // save becomes exit code 1.
    QTimer::singleShot(200, &window, [&] { application.exit(window.grab().save(output) ? 0 : 1); });
    return application.exec();
}
