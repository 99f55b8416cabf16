#pragma once

#include <QApplication>

namespace Shutterhoard {

// The application object: shows an error that escaped an event handler and goes on.
class Application final : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace Shutterhoard
