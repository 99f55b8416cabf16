#include "PhotoHostPace.h"

#include "JobLog.h"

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
constexpr int TakenBetweenSpells = 4;       // fewer since the last spell: a quick pass counts too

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
            at = qMax(at, qMin(*held, trialAt(*held).value_or(*held)));
    }
    return at;
}

// When the one request a trial lets go may go, before the held edge: a shorter span's only
// well before it, where the shorter span and nothing else lets it go.
std::optional<qint64> PhotoHostPace::trialAt(qint64 held) const
{
    if (m_trial == Trial::None || m_trialRequest != 0)
        return std::nullopt;
    const std::optional<qint64> at = m_trial == Trial::Span
                                         ? edge(m_estimate.allowance, m_trialSpan)
                                         : edge(m_estimate.allowance + 1, m_estimate.span);
    return at && *at <= trialBefore(held) ? at : std::nullopt;
}

qint64 PhotoHostPace::trialBefore(qint64 held) const
{
    return m_trial == Trial::Span ? held - (m_estimate.span - m_trialSpan) / 2 : held - 1;
}

quint64 PhotoHostPace::sent(qint64 at, bool waitedForPlace)
{
    Send send{++m_requests, at};
    send.waitedForPlace = waitedForPlace;
    if (learnt() && !inSpell()) {
        // After the job waited for the window, its first request goes alone: a window that
        // is not free yet costs one refusal, not one for each transfer.
        if (!waitedForPlace && !m_sends.empty() &&
            at - m_sends.back().at >= qMax<qint64>(2000, m_estimate.span / 4))
            m_opening = send.number; // a wait for the job's own transfers was not the window's
        if (const std::optional<qint64> held = edge(m_estimate.allowance, m_estimate.span)) {
            send.pushed = at - *held <= qMax<qint64>(1000, m_estimate.span / 10);
            if (trialAt(*held) && at <= trialBefore(*held))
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
    const auto send = find(request);
    if (send != m_sends.end() && std::exchange(send->taken, true))
        return; // its answer's beginning was told already
    m_refusingSince = -1;
    if (request == m_opening) {
        m_opening = 0;
        m_lanes = qMin(m_lanes, 2); // the rest of the window follows, a transfer more each answer
    }
    if (send == m_sends.end())
        return; // forgotten long ago
    const qint64 sentAt = send->at;
    m_lastTakenSent = qMax(m_lastTakenSent, sentAt);
    if (m_lanes < Unlimited && !inSpell())
        m_lanes = qMin(m_lanes + 1, RefusedLanes); // it takes again: back to the full pace
    if (inSpell()) {
        if (sentAt > m_spellFrom)
            endSpell(sentAt);
        return;
    }
    ++m_takenSinceSpell;
    if (m_trial != Trial::None && request == m_trialRequest)
        trialEnded(true);
    if (learnt() && send->pushed && ++m_filled >= m_estimate.allowance) {
        m_filled = 0;
        ++m_windowsFilled;
        if (++m_filledUnderChange >= 2)
            m_unconfirmed.reset(); // two windows filled as changed: the change holds
    }
    armTrial();
}

PhotoHostPace::Refusal PhotoHostPace::refused(quint64 request, qint64 now,
                                              std::optional<qint64> retryAfterSeconds,
                                              PhotoRefusals photo, std::chrono::milliseconds second)
{
    const auto send = find(request);
    if (send == m_sends.end())
        return {std::nullopt, true}; // forgotten long ago
    const qint64 sentAt = send->at;
    m_sends.erase(send);
    if (request == m_opening)
        m_opening = 0;
    const bool trial = m_trial != Trial::None && request == m_trialRequest;
    const int lanes = std::exchange(m_lanes, 1);           // one at a time until the host takes one
    m_notBefore = qMax(m_notBefore, now + second.count()); // never answered at once
    if (!trial && photo.first >= 0 && m_lastTakenSent > photo.first && !inSpell())
        return {std::nullopt, true}; // the host takes others: the photo's own refusal
    if (m_refusingSince < 0)
        m_refusingSince = now;
    if (sentAt <= m_lastHeard)
        return {std::nullopt, false}; // it went before the host's last refusal was heard
    const bool again = inSpell() && photo.last >= m_spellFrom;
    m_lastHeard = now;
    m_filled = 0;
    qint64 pauseSeconds = 1;
    if (trial) {
        trialEnded(false); // what held holds on
    } else if (m_unconfirmed && !inSpell()) {
        takeBack();
    } else {
        if (!inSpell()) {
            m_beforeSpell = m_estimate;
            m_lanesBeforeSpell = lanes;
            m_spellFrom = now;
            m_spellPauses = 0;
            m_trial = Trial::None;
        }
        m_probeRefusedAt = sentAt;
        pauseSeconds =
            SpellSeconds[std::min<std::size_t>(m_spellPauses++, SpellSeconds.size() - 1)];
    }
    // The host's own word for how long, but none of a second or less: that tells nothing.
    if (retryAfterSeconds && *retryAfterSeconds >= 1)
        pauseSeconds = qMin(*retryAfterSeconds, MaxRetryAfterSeconds);
    // No pause runs past the moment the host is given up.
    const qint64 giveUpAt = m_refusingSince + GiveUpSeconds * second.count();
    m_notBefore = qMax(m_notBefore, qMin(now + pauseSeconds * second.count(), giveUpAt));
    return {qMax(m_notBefore, allowedAt()) - now, again};
}

void PhotoHostPace::unanswered(quint64 request)
{
    if (request == m_opening)
        m_opening = 0;
    if (m_trial != Trial::None && request == m_trialRequest) {
        m_trial = Trial::None; // it told nothing: tried again later
        m_trialRequest = 0;
    }
}

bool PhotoHostPace::givenUp(qint64 now, std::chrono::milliseconds second) const
{
    return m_refusingSince >= 0 && now - m_refusingSince >= GiveUpSeconds * second.count();
}

void PhotoHostPace::endSpell(qint64 probeAt)
{
    const bool quick = m_spellPauses <= 1;
    const bool again = m_lastSpellEnd >= 0 && m_takenSinceSpell < TakenBetweenSpells;
    if (quick && !again) {
        m_estimate = m_beforeSpell; // a passing refusal: the pace goes on as before
        m_lanes = m_lanesBeforeSpell;
    } else {
        learn(probeAt);
        m_lanes = 1;
    }
    m_lastSpellEnd = probeAt;
    m_lastSpellFrom = m_spellFrom;
    m_quickenedSinceSpell = false;
    m_takenSinceSpell = 0;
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
    const bool learntBefore = learnt();
    const qint64 lag = probeAt - m_spellFrom;
    const qint64 window = learntBefore ? m_estimate.span : lag;
    const qint64 gap = qMax<qint64>(2000, window / 8);
    // A wait for the job's own transfers is no gap, but for no longer than a window refills in.
    const auto joined = [&](auto send) {
        const qint64 between = send->at - std::prev(send)->at;
        return between <= gap || (send->waitedForPlace && between < window);
    };
    auto first = std::prev(last);
    while (first != m_sends.begin() && std::prev(first)->at >= m_lastSpellEnd && joined(first))
        --first;
    const int run = int(last - first);
    const qint64 probed = probeAt - first->at;
    // The host's rate from the spell before to this one: the span is never shorter than it
    // holds the run to, and no shorter one is tried.
    qint64 byRate = 0;
    // Not once a trial quickened the pace since: the rate then shows the job's own pace.
    if (m_lastSpellFrom >= 0 && !m_quickenedSinceSpell) {
        const auto since =
            std::upper_bound(m_sends.begin(), last, m_lastSpellFrom,
                             [](qint64 at, const Send &send) { return at < send.at; });
        if (const qint64 taken = last - since; taken > 0)
            byRate = run * (m_spellFrom - m_lastSpellFrom) / taken;
    }
    Estimate &e = m_estimate;
    e.allowance = run;
    e.span = qMin(MaxSpanMs, qMax(probed, byRate));
    // Else the span is long by up to the last pause: the refused probe tells how short it can be.
    e.spanRefused = qMax(qBound<qint64>(0, m_probeRefusedAt - first->at, e.span),
                         qMin(byRate, e.span) - qMin(byRate, e.span) / 10);
    e.allowanceRefused = run + 1;
    // A host learnt again soon tries one more less often.
    m_tryAgainIn = learntBefore ? qMax(TryAgainMs, m_tryAgainIn * 2) : 0;
    m_tryAgainAt = m_spellFrom + qMax(TryAgainMs, m_tryAgainIn);
    m_windowsFilled = 0;
    m_filled = 0;
    // The first run may have met a window others had partly used, and a run under half the
    // allowance that held may too: the rest of the window is tried at once, one more at a time.
    m_measuring = !learntBefore || run < m_beforeSpell.allowance / 2;
    if (m_measuring)
        m_windowsFilled = 1;
    qCDebug(jobLog, "photo host: learnt %d in any %lld ms", run, m_estimate.span);
}

std::deque<PhotoHostPace::Send>::iterator PhotoHostPace::find(quint64 request)
{
    const auto at =
        std::lower_bound(m_sends.begin(), m_sends.end(), request,
                         [](const Send &send, quint64 number) { return send.number < number; });
    return at != m_sends.end() && at->number == request ? at : m_sends.end();
}

} // namespace Shutterhoard
