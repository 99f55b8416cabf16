#pragma once

#include "ProgressView.h"

#include <functional>

namespace Shutterhoard::Testing {

// The progress display of a window, recorded; onNotification runs at every position set.
class FakeProgressView final : public ProgressView
{
public:
    void setProgressMaximum(int maximum) override { m_maximum = maximum; }
    void setProgressPosition(int position) override
    {
        m_position = position;
        ++m_notifications;
        if (m_onNotification)
            m_onNotification();
    }
    bool isStopEnabled() const override { return m_stopEnabled; }

    void setStopEnabled(bool enabled) { m_stopEnabled = enabled; }
    void setOnNotification(std::function<void()> callback)
    {
        m_onNotification = std::move(callback);
    }

    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    int notifications() const { return m_notifications; }

private:
    std::function<void()> m_onNotification;
    int m_maximum = 100;
    int m_position = 0;
    int m_notifications = 0;
    bool m_stopEnabled = true;
};

} // namespace Shutterhoard::Testing
