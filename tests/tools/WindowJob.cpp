// Runs the real window's job on one gallery, wired to the command line and the termination
// signals as the program is, so a test can watch its diagnostic log and signal it mid-transfer.
// It ends when the job has (the program itself waits for its window to be closed).
#include "Application.h"
#include "DownloadService.h"
#include "DownloadWindow.h"
#include "Settings.h"
#include "TerminationSignals.h"

#include <QCheckBox>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace Shutterhoard;

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    QCommandLineParser commandLine;
    commandLine.addPositionalArgument(QStringLiteral("site-prefix"), QString());
    commandLine.addPositionalArgument(QStringLiteral("gallery"), QString());
    commandLine.addPositionalArgument(QStringLiteral("folder"), QString());
    application.processCommandLine(commandLine);
    const QStringList arguments = commandLine.positionalArguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: %s [--verbose] SITE_PREFIX GALLERY_URL OUTPUT_FOLDER\n",
                     argv[0]);
        return 2;
    }
    DownloadService service;
    Settings settings = Settings::fromBuild();
    settings.sitePrefix = arguments[0];
    settings.apiEndpoint = settings.sitePrefix + QStringLiteral("services/rest");
    DownloadWindow window(settings, service, SignInAccess());
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     &DownloadWindow::stopAndClose);
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("URLEdit"))->setText(arguments[1]);
    window.findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(arguments[2]);
    window.findChild<QCheckBox *>(QStringLiteral("OverwriteCheckBox"))->setChecked(true);
    QObject::connect(&window, &DownloadWindow::jobFinished, &window, &QWidget::close);
    QTimer::singleShot(0, &window, [&window] {
        window.findChild<QPushButton *>(QStringLiteral("DownloadButton"))->click(); // the job
    });
    return application.exec();
}
