/*
 * Hands a Qt application and the build's settings to runCommandLine, whose result becomes the exit
 * status.
 */
#include "CommandLineJob.h"
#include "Settings.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    return Shutterhoard::runCommandLine(application, Shutterhoard::Settings::fromBuild());
}
