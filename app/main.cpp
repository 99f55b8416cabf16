#include "Application.h"
#include "DownloadForms.h"
#include "DownloadService.h"
#include "Settings.h"

int main(int argc, char *argv[])
{
    Shutterhoard::Application application(argc, argv);
    Shutterhoard::DownloadService service; // one for the program's life, so connections are reused
    Shutterhoard::TDownloadForm window(Shutterhoard::Settings::fromBuild(), service);
    window.show();
    return application.exec();
}
