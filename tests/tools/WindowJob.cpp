// Runs the real window's job on one gallery, wired to the termination signals as the program
// is, so a test can signal it in the middle of a transfer.
#include "Application.h"
#include "DownloadForms.h"
#include "DownloadService.h"
#include "Settings.h"
#include "TerminationSignals.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace Shutterhoard;

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: %s SITE_PREFIX GALLERY_URL OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    DownloadService service;
    Settings settings = Settings::fromBuild();
    settings.sitePrefix = arguments[1];
    TDownloadForm window(settings, service);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     &TDownloadForm::stopAndClose);
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("URLEdit"))->setText(arguments[2]);
    window.findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(arguments[3]);
    window.findChild<QCheckBox *>(QStringLiteral("OverwriteCheckBox"))->setChecked(true);
    QTimer::singleShot(0, &window, [&window] {
        window.findChild<QPushButton *>(QStringLiteral("DownloadButton"))->click();
    });
    return application.exec();
}
