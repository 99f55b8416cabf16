#include "PhotoHostPace.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <limits>

namespace Shutterhoard {

namespace {

// Pauses while the span is unknown: a minute's window is met at its end, an hour's in few probes.
constexpr std::array<qint64, 7> ProbeSeconds{10, 20, 30, 60, 120, 240, 300};
constexpr qint64 MaxRetryAfterSeconds = 300;
constexpr std::size_t MaxRemembered = 4096; // requests of a host, the allowance at most
constexpr int Unlimited = std::numeric_limits<int>::max();

} // namespace

PhotoHostPace::PhotoHostPace()
    : m_lanes(Unlimited)
{}

qint64 PhotoHostPace::allowedAt() const
{
    qint64 at = m_notBefore;
    if (learnt() && m_sends.size() >= std::size_t(m_allowance))
        at = qMax(at, m_sends[m_sends.size() - m_allowance].at + m_span);
    return at;
}

void PhotoHostPace::sent(qint64 at)
{
    bool nearEdge = false;
    if (learnt() && m_sends.size() >= std::size_t(m_allowance)) {
        const qint64 edge = m_sends[m_sends.size() - m_allowance].at + m_span;
        nearEdge = at - edge <= m_span / 10;
    }
    m_sends.push_back({at, nearEdge});
    if (m_sends.size() > MaxRemembered)
        m_sends.pop_front();
}

void PhotoHostPace::accepted(qint64 sentAt)
{
    if (m_firstRefusal >= 0 && !learnt()) {
        if (sentAt > m_firstRefusal) // a probe, not one under way when the host refused
            learnFromProbe(sentAt);
        return;
    }
    if (const auto send = find(sentAt); learnt() && send != m_sends.end())
        takeAllowance(send->nearEdge);
}

std::optional<qint64> PhotoHostPace::refused(qint64 sentAt, qint64 now,
                                             std::optional<qint64> retryAfterSeconds,
                                             std::chrono::milliseconds second)
{
    if (const auto send = find(sentAt); send != m_sends.end())
        m_sends.erase(send);
    if (sentAt <= m_lastLesson)
        return std::nullopt; // it went before the host's last refusal was heard
    m_lastLesson = now;
    m_lanes = 1;
    m_taken = m_takenNearEdge = 0;
    const qint64 asked =
        retryAfterSeconds ? qBound<qint64>(0, *retryAfterSeconds, MaxRetryAfterSeconds) : -1;
    qint64 pauseSeconds = 1; // a refusal is never answered at once
    if (!learnt()) {
        if (m_firstRefusal < 0)
            m_firstRefusal = now;
        m_probeRefused = sentAt;
        pauseSeconds = ProbeSeconds[std::min<std::size_t>(m_probes++, ProbeSeconds.size() - 1)];
    } else if (m_span < m_spanHeld) {
        m_spanRefused = qMax(m_spanRefused, m_span);
        m_span = m_spanHeld;
    } else {
        m_allowance = qMax(1, m_allowance / 2);
    }
    m_notBefore =
        now + (asked >= 0 ? qMax(asked, learnt() ? 1 : 0) : pauseSeconds) * second.count();
    return allowedAt() - now;
}

// What went before the first refusal is the allowance; the probe that passed tells the span.
void PhotoHostPace::learnFromProbe(qint64 sentAt)
{
    const auto firstAfter =
        std::lower_bound(m_sends.begin(), m_sends.end(), m_firstRefusal,
                         [](const Send &send, qint64 at) { return send.at < at; });
    const auto taken = int(firstAfter - m_sends.begin());
    m_allowance = qMax(1, taken);
    const qint64 oldest = taken > 0 ? m_sends.front().at : sentAt;
    m_span = m_spanHeld = sentAt - oldest;
    m_spanRefused = qBound<qint64>(0, m_probeRefused - oldest, m_span);
}

// A whole allowance taken without a refusal: one transfer more and, where most of it went as
// soon as the span let it, a little shorter a span.
void PhotoHostPace::takeAllowance(bool nearEdge)
{
    m_takenNearEdge += nearEdge ? 1 : 0;
    if (++m_taken < m_allowance)
        return;
    if (m_lanes < Unlimited)
        ++m_lanes;
    const bool spanTried = m_takenNearEdge * 2 >= m_allowance;
    m_taken = m_takenNearEdge = 0;
    if (!spanTried)
        return;
    m_spanHeld = qMin(m_spanHeld, m_span);
    // Near a span refused, halfway to it.
    const qint64 shorter = qMax(m_span - m_span / 20, (m_span + m_spanRefused) / 2);
    if (shorter > m_spanRefused + m_span / 100)
        m_span = shorter;
}

std::deque<PhotoHostPace::Send>::iterator PhotoHostPace::find(qint64 at)
{
    const auto from = std::find_if(m_sends.rbegin(), m_sends.rend(),
                                   [at](const Send &send) { return send.at == at; });
    return from == m_sends.rend() ? m_sends.end() : std::prev(from.base());
}

} // namespace Shutterhoard
