#pragma once

#include <QElapsedTimer>

#include <functional>

namespace Shutterhoard {

// Asks goOn (whether the work is still wanted) at most every few dozen milliseconds of a long
// read; once it said no, every later ask answers no. Without a goOn it always goes on.
class GoOnAsker final
{
public:
    static constexpr qint64 IntervalMs = 40;

    explicit GoOnAsker(const std::function<bool()> &goOn)
        : m_goOn(goOn)
    {
        m_sinceAsked.start();
    }

    bool goesOn()
    {
        if (m_stopped || !m_goOn || !m_sinceAsked.hasExpired(IntervalMs))
            return !m_stopped;
        m_sinceAsked.start();
        m_stopped = !m_goOn();
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    const std::function<bool()> m_goOn;
    QElapsedTimer m_sinceAsked;
    bool m_stopped = false;
};

} // namespace Shutterhoard
