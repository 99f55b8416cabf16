#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <limits>
#include <optional>

namespace Shutterhoard {

// How fast one photo host lets a job fetch; times are milliseconds on the job's clock.
//
// It estimates the host's limit as a window: at most `allowance` requests in any `span`, a
// schedule that keeps within a sliding window, a window of the clock or a refilled bucket alike.
// Until the host refuses ("too many requests", "unavailable"), nothing is held. A refusal begins a
// spell: one request at a time, each after a growing pause, until the host takes one sent after
// the refusal. Then the host has shown its window: the run of requests it took just before
// refusing (a gap ends it, but not one in which the job's own transfers were all under way) is the
// allowance, and the time from the first of them to the request it took again is the span, never
// shorter than the host's rate from the spell before holds the run to (unless a shorter span was
// taken since: then the rate was the job's own). After the first lesson the window goes on one
// request more at a time until one is refused, since the first run may have met a window that
// others had partly used. A span found by pauses may be long by up to the last pause, so shorter
// ones are tried, halfway to the longest known refused, while the two are more than a tenth apart;
// then each window the job fills tries a larger allowance by one request (doubled until one is
// refused, then halfway to it, tried again a while after each refusal). A trial goes by one
// request; a change it won is taken back by the first refusal before two windows fill under it,
// and what was armed under it is dropped. Each window after a wait opens with one request alone. A
// refusal of what held is a new spell, learnt afresh. A spell whose first pause passes teaches
// nothing (a passing busy answer) unless the host took next to nothing since the spell before. A
// photo refused again after the host took others is refused for its own sake and teaches nothing;
// the host that took nothing through 15 minutes of refusals is given up.
class PhotoHostPace final
{
public:
    static constexpr qint64 MaxRetryAfterSeconds = 300; // a longer one is cut to it
    static constexpr qint64 GiveUpSeconds = 15 * 60;
    // Once a spell taught the host's limit, no more than this go at once: a window learnt or
    // guessed wrong opens with fewer at stake. A passing refusal leaves every transfer.
    static constexpr int RefusedLanes = 4;

    struct Refusal
    {
        std::optional<qint64> pauseMs; // the pause to tell; nothing when none begins
        bool photosWait = false;       // it counts among the photo's waits
    };

    // How many transfers may be under way to the host at once.
    int lanes() const { return m_opening ? 1 : m_lanes; }
    // The earliest time the next request may go.
    qint64 allowedAt() const;
    // A request goes now: its number, for its answer. waitedForPlace: its photo was held only by
    // the job's own transfers all under way, so the time before it is no gap in the job's sending.
    quint64 sent(qint64 at, bool waitedForPlace = false);
    // The host answered the request, and did not refuse it; told again, it counts once.
    void taken(quint64 request);
    // The request ended without an answer: the host neither took nor refused it.
    void unanswered(quint64 request);
    // When the photo of a request was refused before: first and last, -1 for never.
    struct PhotoRefusals
    {
        qint64 first = -1;
        qint64 last = -1;
    };
    // The request was refused, heard now. A photo refused again after the host took others sent
    // since its first refusal is refused for its own sake: the host is not paused for it and
    // learns nothing. A refusal counts among the photo's waits when it is its own, or when the
    // photo was refused already in the spell: never for a trial, nor for what went before.
    Refusal refused(quint64 request, qint64 now, std::optional<qint64> retryAfterSeconds,
                    PhotoRefusals photo, std::chrono::milliseconds second);
    // A photo refused in the spell under way waits behind the others: it goes again only when
    // no other photo may, so that the next probe is another photo.
    bool waitsBehind(PhotoRefusals photo) const { return inSpell() && photo.last >= m_spellFrom; }
    // The host took nothing through the last 15 minutes of refusals.
    bool givenUp(qint64 now, std::chrono::milliseconds second) const;

private:
    static constexpr int Unlimited = std::numeric_limits<int>::max();
    static constexpr qint64 TryAgainMs = 60'000; // an allowance refused is tried again after it
    enum class Trial { None, Span, Allowance };
    struct Send
    {
        quint64 number = 0;
        qint64 at = 0;
        bool pushed = false; // it went as soon as the window let it
        bool taken = false;
        bool waitedForPlace = false;
    };
    struct Estimate
    {
        int allowance = 0;
        qint64 span = -1;       // unknown until a spell ends
        qint64 spanRefused = 0; // the longest known too short
        int allowanceRefused = Unlimited;
    };

    bool learnt() const { return m_estimate.span >= 0; }
    bool inSpell() const { return m_spellFrom >= 0; }
    std::optional<qint64> edge(int allowance, qint64 span) const;
    std::optional<qint64> trialAt(qint64 held) const;
    qint64 trialBefore(qint64 held) const;
    void endSpell(qint64 probeAt);
    void learn(qint64 probeAt);
    void armTrial();
    void trialEnded(bool taken);
    void takeBack();
    void refusedOneMore(int allowance);
    std::deque<Send>::iterator find(quint64 request);

    Estimate m_estimate;
    int m_lanes = Unlimited;
    std::deque<Send> m_sends; // of requests not refused, oldest first
    quint64 m_requests = 0;
    Trial m_trial = Trial::None; // a shorter span, or one request more, tried by one request
    qint64 m_trialSpan = 0;
    quint64 m_trialRequest = 0;  // the request the trial let go, once it went
    quint64 m_opening = 0;       // a window's first request, alone until taken
    int m_filled = 0;            // requests pushed and taken since the last window filled
    int m_filledUnderChange = 0; // windows filled since the last change
    int m_windowsFilled = 0;     // since an allowance was last tried
    qint64 m_tryAgainIn = 0;     // before an allowance refused is tried again
    qint64 m_tryAgainAt = 0;
    qint64 m_notBefore = 0;
    qint64 m_lastHeard = -1; // the last refusal heard: what went before it teaches nothing
    qint64 m_spellFrom = -1; // the spell's first refusal
    int m_spellPauses = 0;
    qint64 m_probeRefusedAt = -1; // when the spell's last refused request went
    Estimate m_beforeSpell;
    int m_lanesBeforeSpell = Unlimited;
    std::optional<Estimate> m_unconfirmed; // what held before a change two windows have not held
    qint64 m_lastSpellEnd = -1;            // when the request that ended the last spell went
    qint64 m_lastSpellFrom = -1;           // and its first refusal
    int m_takenSinceSpell = 0;
    bool m_quickenedSinceSpell = false; // a shorter span was taken since the last spell
    bool m_measuring = false; // after the first lesson: one more at a time until one is refused
    qint64 m_lastTakenSent = -1;
    qint64 m_refusingSince = -1; // the first refusal since the host last took one
};

} // namespace Shutterhoard
