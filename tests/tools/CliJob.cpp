// The command-line program with the site prefix of a test's loopback server, taken from
// SHUTTERHOARD_TEST_SITE_PREFIX, and the site's API, short links and photo host on that server;
// in all else it is shutterhoard-cli.
#include "CommandLineJob.h"
#include "Settings.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Shutterhoard::Settings settings = Shutterhoard::Settings::fromBuild();
    settings.sitePrefix = qEnvironmentVariable("SHUTTERHOARD_TEST_SITE_PREFIX");
    settings.apiEndpoint = settings.sitePrefix + QStringLiteral("services/rest");
    settings.shortPrefix = settings.sitePrefix + QStringLiteral("short/");
    settings.photoHostPrefix = settings.sitePrefix + QStringLiteral("live/");
    return Shutterhoard::runCommandLine(application, settings);
}
