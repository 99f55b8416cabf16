#pragma once

#include <QApplication>

class QCommandLineParser;

namespace Shutterhoard {

// The application object: shows an error that escaped an event handler and goes on.
class Application final : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Reads the command line with the program's options (--help, --version, --verbose) besides
    // what the parser was given; exits on --help, --version and a bad option, as programs do.
    // --verbose writes the diagnostic log (shutterhoard.*) to standard error.
    void processCommandLine(QCommandLineParser &parser);
};

} // namespace Shutterhoard
