// A photo host's pace tries more than held: a shorter span, a larger allowance, each by one
// request, and takes back what the host refuses.
#include "PhotoHostPace.h"

#include "JobLog.h"

#include <utility>

namespace Shutterhoard {

// A shorter span first, halfway to the longest known refused while they are more than a tenth
// apart; then, each window filled, a larger allowance while none was refused lately.
void PhotoHostPace::armTrial()
{
    if (!learnt() || inSpell() || m_trial != Trial::None)
        return;
    const Estimate &e = m_estimate;
    if (m_measuring && m_windowsFilled > 0) {
        m_trial = Trial::Allowance;
        m_windowsFilled = 0;
    } else if (e.span - e.spanRefused > e.span / 10) {
        m_trial = Trial::Span;
        m_trialSpan = (e.span + e.spanRefused) / 2;
    } else if (m_windowsFilled > 0 &&
               (e.allowance + 1 < e.allowanceRefused || m_lastTakenSent >= m_tryAgainAt)) {
        m_trial = Trial::Allowance;
        m_windowsFilled = 0;
    }
    m_trialRequest = 0;
}

void PhotoHostPace::trialEnded(bool taken)
{
    Estimate &e = m_estimate;
    if (taken) {
        m_unconfirmed = e;
        m_filledUnderChange = 0;
        m_quickenedSinceSpell = m_quickenedSinceSpell || m_trial == Trial::Span;
        m_filled = 0; // a window is filled under the change before it holds
    }
    if (m_trial == Trial::Span) {
        (taken ? e.span : e.spanRefused) = m_trialSpan;
    } else if (taken && m_measuring) {
        ++e.allowance;
        e.allowanceRefused = qMax(e.allowanceRefused, e.allowance + 1);
        m_windowsFilled = 1; // the next one more at once
    } else if (taken) {
        // Doubled while none was refused, else halfway to the one refused.
        const int refused = e.allowanceRefused == Unlimited ? 3 * e.allowance : e.allowanceRefused;
        e.allowance = qMax(e.allowance + 1, (e.allowance + refused) / 2);
        if (e.allowance >= e.allowanceRefused)
            e.allowanceRefused = Unlimited; // the host allows more than it did
    } else {
        m_measuring = false;
        refusedOneMore(e.allowance + 1);
    }
    qCDebug(jobLog, "photo host: %s tried, %s: %d in any %lld ms",
            m_trial == Trial::Span ? "a shorter span" : "one more", taken ? "taken" : "refused",
            e.allowance, e.span);
    m_trial = Trial::None;
    m_trialRequest = 0;
}

// A change taken by its trial was refused before a window filled under it: what held before.
void PhotoHostPace::takeBack()
{
    Estimate held = *std::exchange(m_unconfirmed, std::nullopt);
    m_trial = Trial::None; // one armed under the change is not tried
    m_trialRequest = 0;
    if (m_estimate.span < held.span)
        held.spanRefused = qMax(held.spanRefused, m_estimate.span);
    const int grown = m_estimate.allowance;
    m_estimate = held;
    m_windowsFilled = 0;
    if (held.allowance < grown)
        refusedOneMore(grown);
    qCDebug(jobLog, "photo host: a change taken back: %d in any %lld ms", m_estimate.allowance,
            m_estimate.span);
}

void PhotoHostPace::refusedOneMore(int allowance)
{
    m_estimate.allowanceRefused = allowance;
    m_tryAgainIn = m_tryAgainIn ? m_tryAgainIn * 2 : TryAgainMs;
    m_tryAgainAt = m_lastHeard + m_tryAgainIn;
}

} // namespace Shutterhoard
