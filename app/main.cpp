#include "Application.h"
#include "DownloadForms.h"
#include "DownloadService.h"
#include "Settings.h"

#include <QNetworkAccessManager>

int main(int argc, char *argv[])
{
    Shutterhoard::Application application(argc, argv);
    QNetworkAccessManager network; // one manager for the program's life, so connections are reused
    Shutterhoard::DownloadService service(network);
    Shutterhoard::TDownloadForm window(Shutterhoard::Settings::fromBuild(), service);
    window.show();
    return application.exec();
}
