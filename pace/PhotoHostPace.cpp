#include "PhotoHostPace.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Shutterhoard {

namespace {

// A spell's pauses, each from the refusal before it: a minute's window is met a second past
// its end, and the sum passes the quarter hour a host that takes nothing is given up after.
constexpr std::array<qint64, 11> SpellSeconds{1, 10, 20, 30, 30, 60, 60, 120, 120, 300, 300};
constexpr qint64 MaxSpanMs = 3'600'000;
constexpr std::size_t MaxRemembered = 4096; // requests of a host, the allowance at most
constexpr qint64 QuietMs = 60'000; // a spell ended this long before makes a quick pass count
constexpr int WindowsBeforeTryingAgain = 3; // an allowance refused is tried again after them

} // namespace

std::optional<qint64> PhotoHostPace::edge(int allowance, qint64 span) const
{
    if (allowance <= 0 || m_sends.size() < std::size_t(allowance))
        return std::nullopt;
    return m_sends[m_sends.size() - allowance].at + span;
}

qint64 PhotoHostPace::allowedAt() const
{
    qint64 at = m_notBefore;
    if (learnt() && !inSpell()) {
        if (const std::optional<qint64> held = edge(m_estimate.allowance, m_estimate.span))
            at = qMax(at, qMin(*held, trialAt()));
    }
    return at;
}

// When the request a trial lets go may go; past the held edge when none is armed.
qint64 PhotoHostPace::trialAt() const
{
    std::optional<qint64> at;
    if (m_trial == Trial::Span && m_trialRequest == 0)
        at = edge(m_estimate.allowance, m_trialSpan);
    else if (m_trial == Trial::Allowance && m_trialRequest == 0)
        at = edge(m_estimate.allowance + 1, m_estimate.span);
    return at.value_or(std::numeric_limits<qint64>::max());
}

quint64 PhotoHostPace::sent(qint64 at)
{
    Send send{++m_requests, at};
    if (learnt() && !inSpell()) {
        if (const std::optional<qint64> held = edge(m_estimate.allowance, m_estimate.span)) {
            send.pushed = at - *held <= qMax<qint64>(1000, m_estimate.span / 10);
            if (m_trial != Trial::None && m_trialRequest == 0 && at < *held)
                m_trialRequest = send.number; // it went only because the trial let it
        }
    }
    m_sends.push_back(send);
    while (m_sends.size() > MaxRemembered ||
           (m_sends.size() > std::size_t(qMax(1, m_estimate.allowance) + 1) &&
            m_sends.front().at < at - MaxSpanMs))
        m_sends.pop_front();
    return send.number;
}

void PhotoHostPace::taken(quint64 request)
{
    m_refusingSince = -1;
    const auto send = find(request);
    if (send == m_sends.end())
        return; // forgotten long ago
    const qint64 sentAt = send->at;
    m_lastTakenSent = qMax(m_lastTakenSent, sentAt);
    if (m_lanes < Unlimited && !inSpell())
        m_lanes = m_lanes >= 8 ? Unlimited : m_lanes + 1; // it takes again: back to the full pace
    if (inSpell()) {
        if (sentAt > m_spellFrom)
            endSpell(sentAt);
        return;
    }
    if (m_trial != Trial::None && request == m_trialRequest)
        trialEnded(true);
    if (learnt() && send->pushed &&
        ++m_filled >= m_estimate.allowance) {
        m_filled = 0;
        ++m_windowsFilled;
    }
    armTrial();
}

PhotoHostPace::Refusal PhotoHostPace::refused(quint64 request, qint64 now,
                                              std::optional<qint64> retryAfterSeconds,
                                              qint64 photoRefusedAt,
                                              std::chrono::milliseconds second)
{
    const auto send = find(request);
    if (send == m_sends.end())
        return {std::nullopt, true};
    const qint64 sentAt = send->at;
    m_sends.erase(send);
    if (m_refusingSince < 0)
        m_refusingSince = now;
    m_notBefore = qMax(m_notBefore, now + second.count()); // never answered at once
    if (sentAt <= m_lastHeard)
        return {std::nullopt, false}; // it went before the host's last refusal was heard
    if (photoRefusedAt >= 0 && m_lastTakenSent > photoRefusedAt && !inSpell())
        return {std::nullopt, true}; // the host takes others: the photo's own refusal
    m_lastHeard = now;
    m_filled = 0;
    qint64 pauseSeconds = 1; // a refusal is never answered at once
    if (m_trial != Trial::None && request == m_trialRequest) {
        trialEnded(false); // what held holds on
    } else {
        if (!inSpell()) {
            m_beforeSpell = m_estimate;
            m_beforeSpell.lanes = m_lanes;
            m_spellFrom = now;
            m_spellPauses = 0;
            m_trial = Trial::None;
        }
        m_probeRefusedAt = sentAt;
        m_lanes = 1;
        pauseSeconds = SpellSeconds[std::min<std::size_t>(m_spellPauses++, SpellSeconds.size() - 1)];
    }
    // The host's own word for how long, but none of a second or less: that tells nothing.
    if (retryAfterSeconds && *retryAfterSeconds >= 1)
        pauseSeconds = qMin(*retryAfterSeconds, MaxRetryAfterSeconds);
    m_notBefore = now + pauseSeconds * second.count();
    return {qMax(m_notBefore, allowedAt()) - now, true};
}

bool PhotoHostPace::givenUp(qint64 now, std::chrono::milliseconds second) const
{
    return m_refusingSince >= 0 && now - m_refusingSince >= GiveUpSeconds * second.count();
}

void PhotoHostPace::endSpell(qint64 probeAt)
{
    const bool quick = m_spellPauses <= 1;
    const bool lately = m_lastSpellEnd >= 0 && m_spellFrom - m_lastSpellEnd < QuietMs;
    if (quick && !lately) {
        m_estimate = m_beforeSpell; // a passing refusal: the pace goes on as before
        m_lanes = m_beforeSpell.lanes;
    } else {
        learn(probeAt);
        m_lanes = 1;
    }
    m_lastSpellEnd = probeAt;
    m_lastSpellFrom = m_spellFrom;
    m_spellFrom = -1;
}

// The run the host took just before refusing: requests taken since the last spell ended, with
// no gap between them that a window would not hold in one burst.
void PhotoHostPace::learn(qint64 probeAt)
{
    auto last = std::lower_bound(m_sends.begin(), m_sends.end(), m_spellFrom,
                                 [](const Send &send, qint64 at) { return send.at < at; });
    if (last == m_sends.begin() || std::prev(last)->at < m_lastSpellEnd)
        return; // it refused before it took anything: nothing to learn from
    const qint64 lag = probeAt - m_spellFrom;
    const qint64 gap = qMax<qint64>(2000, (learnt() ? m_estimate.span : lag) / 8);
    auto first = std::prev(last);
    while (first != m_sends.begin() && std::prev(first)->at >= m_lastSpellEnd &&
           first->at - std::prev(first)->at <= gap)
        --first;
    const int run = int(last - first);
    qint64 span = probeAt - first->at;
    // No faster than the host took requests from the spell before to this one.
    if (m_lastSpellFrom >= 0) {
        const auto since = std::upper_bound(
            m_sends.begin(), last, m_lastSpellFrom,
            [](qint64 at, const Send &send) { return at < send.at; });
        if (const qint64 taken = last - since; taken > 0)
            span = qMax(span, run * (m_spellFrom - m_lastSpellFrom) / taken);
    }
    m_estimate.allowance = run;
    m_estimate.span = qMin(MaxSpanMs, span);
    m_estimate.spanRefused = qBound<qint64>(0, m_probeRefusedAt - first->at, m_estimate.span);
    m_estimate.allowanceRefused = run + 1;
    m_windowsFilled = 0;
    m_filled = 0;
}

// Shorter spans first, while the one refused is more than a tenth away; then, each window
// filled, one request more.
void PhotoHostPace::armTrial()
{
    if (!learnt() || inSpell() || m_trial != Trial::None)
        return;
    Estimate &e = m_estimate;
    if (e.span - e.spanRefused > e.span / 10) {
        m_trial = Trial::Span;
        m_trialSpan = (e.span + e.spanRefused) / 2;
    } else if (m_windowsFilled > 0 &&
               (e.allowance + 1 < e.allowanceRefused ||
                m_windowsFilled >= WindowsBeforeTryingAgain)) {
        m_trial = Trial::Allowance;
        m_windowsFilled = 0;
    }
    m_trialRequest = 0;
}

void PhotoHostPace::trialEnded(bool taken)
{
    Estimate &e = m_estimate;
    if (m_trial == Trial::Span) {
        (taken ? e.span : e.spanRefused) = m_trialSpan;
    } else if (taken) {
        const bool neverRefused = e.allowanceRefused == Unlimited;
        e.allowance += neverRefused ? qMax(1, e.allowance / 4) : 1;
        if (e.allowance >= e.allowanceRefused)
            e.allowanceRefused = Unlimited; // the host allows more than it did
    } else {
        e.allowanceRefused = e.allowance + 1;
        m_windowsFilled = 0;
    }
    m_trial = Trial::None;
    m_trialRequest = 0;
}

std::deque<PhotoHostPace::Send>::iterator PhotoHostPace::find(quint64 request)
{
    const auto at = std::lower_bound(
        m_sends.begin(), m_sends.end(), request,
        [](const Send &send, quint64 number) { return send.number < number; });
    return at != m_sends.end() && at->number == request ? at : m_sends.end();
}

} // namespace Shutterhoard
