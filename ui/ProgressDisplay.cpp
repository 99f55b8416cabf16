#include "ProgressDisplay.h"

#include <QProgressBar>

#include <limits>

namespace Shutterhoard {

namespace {

constexpr qint64 BarLimit = std::numeric_limits<int>::max();
constexpr int DisplayIntervalMs = 40;

} // namespace

std::pair<int, int> barValues(qint64 received, qint64 expected)
{
    const qint64 maximum = qMax<qint64>(0, expected);
    const qint64 position = qMax<qint64>(0, received);
    const qint64 largest = qMax(position, maximum);
    const qint64 divisor = largest > BarLimit ? largest / BarLimit + 1 : 1;
    return {int(position / divisor), int(maximum / divisor)};
}

ProgressDisplay::ProgressDisplay(QProgressBar &bar, QObject *parent)
    : QObject(parent)
    , m_bar(bar)
{
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(DisplayIntervalMs);
    connect(&m_throttle, &QTimer::timeout, this, &ProgressDisplay::draw);
}

void ProgressDisplay::show(qint64 received, qint64 expected)
{
    std::tie(m_position, m_maximum) = barValues(received, expected);
    if (!m_throttle.isActive())
        m_throttle.start();
}

void ProgressDisplay::settle()
{
    m_throttle.stop();
    // An unknown total shows as a busy bar; an idle window shows none.
    if (m_maximum == 0) {
        m_maximum = 100;
        m_position = 0;
    }
    draw();
}

void ProgressDisplay::draw()
{
    m_bar.setMaximum(m_maximum);
    m_bar.setValue(m_position);
}

} // namespace Shutterhoard
