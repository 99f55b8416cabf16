#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

class QProgressBar;

namespace Shutterhoard {

// The bar takes ints: larger byte counts are scaled alike so the bar keeps its proportion; an
// unknown total (-1) is a maximum of 0, which the bar shows as busy. Gives {position, maximum}.
std::pair<int, int> barValues(qint64 received, qint64 expected);

// The bar over a job of count photos (-1 while unknown: busy), ended of them: the transfers under
// way add the share of their photos their bytes have come to. Gives {position, maximum}.
std::pair<int, int> jobBarValues(qint64 ended, qint64 count, qint64 received, qint64 expected,
                                 int transfers);

// Shows the job on the bar, a few dozen times a second: the bar repaints itself at once on
// every change, which cost more than a fast transfer.
class ProgressDisplay final : public QObject
{
    Q_OBJECT

public:
    explicit ProgressDisplay(QProgressBar &bar, QObject *parent = nullptr);

    // A job begins: busy until it knows its photos.
    void begin();
    void showPhotos(qint64 ended, qint64 count);
    void show(qint64 received, qint64 expected, int transfers);
    // After a job: the latest numbers at once, and a busy bar brought to rest.
    void settle();

private:
    void draw();
    void update();

    QProgressBar &m_bar;
    QTimer m_throttle;
    int m_maximum = 100;
    int m_position = 0;
    qint64 m_ended = 0;
    qint64 m_count = -1;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    int m_transfers = 0;
};

} // namespace Shutterhoard
