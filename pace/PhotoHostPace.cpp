#include "PhotoHostPace.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Shutterhoard {

namespace {

// Pauses while the span is unknown: a minute's window is met at its end, and the first five
// together last as long as five waits of a page (310 s), after which a photo tries its next size.
constexpr std::array<qint64, 6> ProbeSeconds{10, 20, 30, 90, 160, 300};
constexpr qint64 MaxSpanMs = 3'600'000;
constexpr std::size_t MaxRemembered = 4096; // requests of a host, the allowance at most
constexpr int AnswersForATransfer = 4;

} // namespace

qint64 PhotoHostPace::allowedAt() const
{
    qint64 at = m_notBefore;
    if (learnt() && m_sends.size() >= std::size_t(m_allowance))
        at = qMax(at, m_sends[m_sends.size() - m_allowance].at + m_span);
    return at;
}

void PhotoHostPace::sent(qint64 at)
{
    const auto edge = [this](int allowance, qint64 span) {
        return m_sends.size() >= std::size_t(allowance)
                   ? std::optional(m_sends[m_sends.size() - allowance].at + span)
                   : std::nullopt;
    };
    Send send{at};
    if (learnt()) {
        const std::optional<qint64> now = edge(m_allowance, m_span);
        send.nearEdge = now && at - *now <= m_span / 10;
        const std::optional<qint64> held = edge(m_allowanceHeld, m_spanHeld);
        send.triesChange = m_tried != Change::None && held && at < *held;
    }
    m_sends.push_back(send);
    if (m_sends.size() > MaxRemembered)
        m_sends.pop_front();
}

void PhotoHostPace::accepted(qint64 sentAt)
{
    if (probing()) {
        if (sentAt > m_firstRefusal) // a probe, not one under way when the host refused
            learn(sentAt);
        return;
    }
    if (m_lanes < Unlimited && ++m_answers % AnswersForATransfer == 0)
        ++m_lanes;
    if (!learnt())
        return;
    const auto send = find(sentAt);
    if (send == m_sends.end())
        return;
    if (send->triesChange)
        m_tried = Change::None; // the change held for its first photo: the others follow
    if (send->triesChange || !send->nearEdge)
        m_triedAlone = false;
    if (send->nearEdge && ++m_takenNearEdge >= m_allowance) {
        m_takenNearEdge = 0;
        tryMore();
    }
}

std::optional<qint64> PhotoHostPace::refused(qint64 sentAt, qint64 now,
                                             std::optional<qint64> retryAfterSeconds,
                                             std::chrono::milliseconds second)
{
    bool triedChange = false;
    if (const auto send = find(sentAt); send != m_sends.end()) {
        triedChange = send->triesChange;
        m_sends.erase(send);
    }
    if (sentAt <= m_lastLesson)
        return std::nullopt; // it went before the host's last refusal was heard
    m_lastLesson = now;
    m_lanes = 1;
    m_answers = m_takenNearEdge = 0;
    qint64 pauseSeconds = 1; // a refusal is never answered at once
    if (!learnt()) {
        if (m_firstRefusal < 0)
            m_firstRefusal = now;
        m_probeRefused = sentAt;
        pauseSeconds = ProbeSeconds[std::min<std::size_t>(m_probes++, ProbeSeconds.size() - 1)];
    } else {
        takeBack(triedChange);
    }
    if (retryAfterSeconds)
        pauseSeconds = qBound<qint64>(learnt() ? 1 : 0, *retryAfterSeconds, MaxRetryAfterSeconds);
    m_notBefore = now + pauseSeconds * second.count();
    return allowedAt() - now;
}

// What went in as long before the first refusal as the probe waited after it is the allowance;
// the span, from the first of them to the probe that passed.
void PhotoHostPace::learn(qint64 probeAt)
{
    const qint64 from = m_firstRefusal - (probeAt - m_firstRefusal);
    const auto byTime = [](const Send &send, qint64 at) { return send.at < at; };
    const auto first = std::lower_bound(m_sends.begin(), m_sends.end(), from, byTime);
    const auto end = std::lower_bound(first, m_sends.end(), m_firstRefusal, byTime);
    const qint64 probeRefused = std::exchange(m_probeRefused, -1);
    m_firstRefusal = -1;
    m_probes = 0;
    if (first == end)
        return; // it refused before it took anything: nothing to learn from
    m_allowance = m_allowanceHeld = int(end - first);
    m_span = m_spanHeld = probeAt - first->at;
    m_spanRefused = qBound<qint64>(0, probeRefused - first->at, m_span);
}

// An allowance went near the span's edge and none was refused: a shorter span, halfway to one
// refused when near it, or where the span is settled a larger allowance, up to below one refused.
void PhotoHostPace::tryMore()
{
    m_allowanceHeld = m_allowance;
    m_spanHeld = m_span;
    const qint64 shorter = qMax(m_span - m_span / 20, (m_span + m_spanRefused) / 2);
    if (shorter > m_spanRefused + m_span / 50) {
        m_span = shorter;
        m_tried = Change::Span;
    } else if (m_allowance + 1 < m_allowanceRefused) {
        const int step = m_allowanceRefused == Unlimited ? qMax(1, m_allowance / 4) : 1;
        m_allowance = qMin(m_allowance + step, m_allowanceRefused - 1);
        m_tried = Change::Allowance;
    }
    m_triedAlone = m_tried != Change::None;
}

// A refused change is taken back, never to be tried again; where what held was refused, the
// host allows less than it did.
void PhotoHostPace::takeBack(bool triedChange)
{
    m_triedAlone = false;
    switch (triedChange ? std::exchange(m_tried, Change::None) : Change::None) {
    case Change::Span:
        m_spanRefused = qMax(m_spanRefused, m_span);
        m_span = m_spanHeld;
        return;
    case Change::Allowance:
        m_allowanceRefused = m_allowance;
        m_allowance = m_allowanceHeld;
        return;
    case Change::None:
        break;
    }
    if (m_tried != Change::None) { // untried: what held is kept to
        m_allowance = m_allowanceHeld;
        m_span = m_spanHeld;
        m_tried = Change::None;
    }
    if (m_allowance > 1)
        m_allowance = m_allowanceHeld = m_allowance / 2;
    else
        m_span = m_spanHeld = qMin(MaxSpanMs, qMax<qint64>(1, m_span) * 2);
}

std::deque<PhotoHostPace::Send>::iterator PhotoHostPace::find(qint64 at)
{
    const auto from = std::find_if(m_sends.rbegin(), m_sends.rend(),
                                   [at](const Send &send) { return send.at == at; });
    return from == m_sends.rend() ? m_sends.end() : std::prev(from.base());
}

} // namespace Shutterhoard
