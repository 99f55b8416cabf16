/*
 * Keeps what progress reports say so that it can be read back later: the latest amounts, the
 * highest number of transfers, and counts of starts and reports that are not reset between jobs.
 */
#pragma once

#include "ProgressView.h"

#include <functional>

namespace Shutterhoard::Testing {

// The progress display of a front end, recorded; onNotification runs at every report.
class FakeProgressView final : public ProgressView
{
public:
    void transferStarted() override { ++m_starts; }
    void showTransferProgress(qint64 received, qint64 expected, int transfers) override
    {
        m_received = received;
        m_expected = expected;
        // The peak is kept because a later report may name fewer transfers.
        m_mostTransfers = qMax(m_mostTransfers, transfers);
        ++m_notifications;
        // Called last, so the callback already reads this report's figures.
        if (m_onNotification)
            m_onNotification();
    }

    void setOnNotification(std::function<void()> callback)
    {
        m_onNotification = std::move(callback);
    }

    qint64 expected() const { return m_expected; }
    qint64 received() const { return m_received; }
    int notifications() const { return m_notifications; }
    int starts() const { return m_starts; }
    int mostTransfers() const { return m_mostTransfers; }

private:
    std::function<void()> m_onNotification;
    // Stays -1 until the first report arrives.
    qint64 m_expected = -1;
    qint64 m_received = 0;
    int m_notifications = 0;
    int m_starts = 0;
    int m_mostTransfers = 0;
};

} // namespace Shutterhoard::Testing
