/*
 * Turns a job's photo counts and byte counts into a position and a maximum that fit a progress
 * bar's ints. Every new number is stored and the bar's values are worked out at once, but a
 * single-shot timer holds back the drawing. When the job is over, settle() draws without waiting
 * for the timer.
 */
#include "ProgressDisplay.h"

#include <QProgressBar>

#include <limits>

namespace Shutterhoard {

namespace {

constexpr qint64 BarLimit = std::numeric_limits<int>::max();
constexpr int DisplayIntervalMs = 40;
constexpr qint64 StepsAPhoto = 1000;

} // namespace

std::pair<int, int> barValues(qint64 received, qint64 expected)
{
    const qint64 maximum = qMax<qint64>(0, expected);
    const qint64 position = qMax<qint64>(0, received);
    const qint64 largest = qMax(position, maximum);
    // The added 1 makes up for the division rounding down: 5,000,000,000 bytes give 2 + 1 = 3 and
    // a maximum of 1,666,666,666, where a divisor of 2 would still overflow an int.
    const qint64 divisor = largest > BarLimit ? largest / BarLimit + 1 : 1;
    return {int(position / divisor), int(maximum / divisor)};
}

std::pair<int, int> jobBarValues(qint64 ended, qint64 count, qint64 received, qint64 expected,
                                 int transfers)
{
    if (count <= 0)
        return {0, 0};
    // With 3 of 10 photos ended and 2 transfers at 50 of 100 bytes, this becomes 2 * 1000 * 50 /
    // 100 = 1000, so the bar stands at 4000 of 10000.
    qint64 inFlight = 0;
    if (expected > 0 && transfers > 0)
        inFlight = qMin<qint64>(transfers, count - ended) * StepsAPhoto *
                   qMin<qint64>(received, expected) / expected;
    const qint64 maximum = count * StepsAPhoto;
    return barValues(qMin(maximum, qMax<qint64>(0, ended) * StepsAPhoto + inFlight), maximum);
}

ProgressDisplay::ProgressDisplay(QProgressBar &bar, QObject *parent)
    : QObject(parent)
    , m_bar(bar)
{
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(DisplayIntervalMs);
    connect(&m_throttle, &QTimer::timeout, this, &ProgressDisplay::draw);
}

void ProgressDisplay::begin()
{
    m_ended = 0;
    m_count = -1;
    m_received = 0;
    m_expected = -1;
    m_transfers = 0;
    update();
}

void ProgressDisplay::showPhotos(qint64 ended, qint64 count)
{
    m_ended = ended;
    m_count = count;
    update();
}

void ProgressDisplay::show(qint64 received, qint64 expected, int transfers)
{
    m_received = received;
    m_expected = expected;
    m_transfers = transfers;
    update();
}

void ProgressDisplay::update()
{
    std::tie(m_position, m_maximum) =
        jobBarValues(m_ended, m_count, m_received, m_expected, m_transfers);
    // A running timer is not started again, else a steady stream of numbers would put off the
    // drawing without end.
    if (!m_throttle.isActive())
        m_throttle.start();
}

void ProgressDisplay::settle()
{
    m_throttle.stop();
    std::tie(m_position, m_maximum) =
        jobBarValues(m_ended, m_count, m_received, m_expected, m_transfers);
    // An unknown total shows as a busy bar; an idle window shows none.
    if (m_maximum == 0) {
        m_maximum = 100;
        m_position = 0;
    }
    draw();
}

void ProgressDisplay::draw()
{
    // The maximum goes first, because QProgressBar ignores a value outside its present range.
    m_bar.setMaximum(m_maximum);
    m_bar.setValue(m_position);
}

} // namespace Shutterhoard
