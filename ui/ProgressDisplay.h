#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

class QProgressBar;

namespace Shutterhoard {

// The bar takes ints: larger byte counts are scaled alike so the bar keeps its proportion; an
// unknown total (-1) is a maximum of 0, which the bar shows as busy. Gives {position, maximum}.
std::pair<int, int> barValues(qint64 received, qint64 expected);

// Shows a transfer's bytes on the bar, a few dozen times a second: the bar repaints itself at
// once on every change, which cost more than a fast transfer.
class ProgressDisplay final : public QObject
{
    Q_OBJECT

public:
    explicit ProgressDisplay(QProgressBar &bar, QObject *parent = nullptr);

    void show(qint64 received, qint64 expected);
    // After a job: the latest numbers at once, and a busy bar brought to rest.
    void settle();

private:
    void draw();

    QProgressBar &m_bar;
    QTimer m_throttle;
    int m_maximum = 100;
    int m_position = 0;
};

} // namespace Shutterhoard
