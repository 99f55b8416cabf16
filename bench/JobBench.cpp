// Measuring tool: runs the real window's whole job on one gallery, answering nothing, and exits
// when the job is over; exit code 0 only when the log ends with "Done". With "hidden-log" the
// log is not on screen, which tells what showing it costs; with "details" the photos' details
// are saved beside them.
#include "Application.h"
#include "DownloadService.h"
#include "DownloadWindow.h"
#include "Settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    const QStringList arguments = application.arguments();
    const QStringList options = arguments.mid(4);
    if (arguments.size() < 4 ||
        std::any_of(options.begin(), options.end(), [](const QString &option) {
            return option != u"hidden-log" && option != u"details";
        })) {
        std::fprintf(stderr,
                     "usage: %s SITE_PREFIX GALLERY_URL OUTPUT_FOLDER [hidden-log] [details]\n",
                     argv[0]);
        return 2;
    }
    DownloadService service;
    Settings settings = Settings::fromBuild();
    settings.sitePrefix = arguments[1];
    settings.apiEndpoint = settings.sitePrefix + QStringLiteral("services/rest"); // loopback only
    DownloadWindow window(settings, service, SignInAccess());
    window.show();
    if (options.contains(u"hidden-log"_s))
        window.findChild<QPlainTextEdit *>(QStringLiteral("LogMemo"))->hide();
    window.findChild<QCheckBox *>(QStringLiteral("DetailsCheckBox"))
        ->setChecked(options.contains(u"details"_s));
    window.findChild<QLineEdit *>(QStringLiteral("URLEdit"))->setText(arguments[2]);
    window.findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(arguments[3]);
    window.findChild<QCheckBox *>(QStringLiteral("OverwriteCheckBox"))->setChecked(true);
    bool done = false;
    QObject::connect(&window, &DownloadWindow::jobFinished, &window, [&] {
        const QString log =
            window.findChild<QPlainTextEdit *>(QStringLiteral("LogMemo"))->toPlainText();
        done = log.endsWith(QStringLiteral("\nDone\n"));
        if (!done)
            std::fprintf(stderr, "the job did not end with Done:\n%s\n",
                         qPrintable(log.right(2000)));
        QCoreApplication::quit();
    });
    window.findChild<QPushButton *>(QStringLiteral("DownloadButton"))->click(); // the job begins
    application.exec();
    return done ? 0 : 1;
}
