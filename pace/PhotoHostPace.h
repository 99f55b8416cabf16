#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <limits>
#include <optional>

namespace Shutterhoard {

// How fast one photo host lets a job fetch, learnt from its refusals ("too many requests",
// "unavailable"); times are milliseconds on the job's clock. Until the host refuses, nothing is
// held. After a refusal one photo goes at a time, after pauses that grow until one passes; what
// the host took in that long before refusing is its allowance, and the span is how long it
// remembered them. From then on at most the allowance go in any span, a transfer more for
// every few answers. Each allowance taken near the span's edge tries a little more: a shorter
// span, or once the span is settled, a larger allowance; a change is tried by one photo alone,
// and a refusal takes it back and keeps it from being tried again. A refusal of what held
// halves the allowance (or doubles a span of one). A host that refused before it took
// anything taught nothing: it is asked again as before, one photo at a time at first.
class PhotoHostPace final
{
public:
    static constexpr qint64 MaxRetryAfterSeconds = 300; // a longer one is cut to it
    // Whether the pauses after a refusal are still to find how long the host remembers requests:
    // a photo refused meanwhile is not to blame.
    bool findingSpan() const { return probing(); }
    // How many transfers may be under way to the host at once.
    int lanes() const { return m_triedAlone ? 1 : m_lanes; }
    // The earliest time the next request may go.
    qint64 allowedAt() const;
    void sent(qint64 at);
    // The host answered the request sent then, and did not refuse it.
    void accepted(qint64 sentAt);
    // The request sent then was refused, heard now; second: how long a second of a pause lasts.
    // How long until the next request may go; nothing when it was sent before the last
    // refusal heard, which it teaches nothing new.
    std::optional<qint64> refused(qint64 sentAt, qint64 now,
                                  std::optional<qint64> retryAfterSeconds,
                                  std::chrono::milliseconds second);

private:
    static constexpr int Unlimited = std::numeric_limits<int>::max();
    enum class Change { None, Allowance, Span };
    struct Send
    {
        qint64 at = 0;
        bool nearEdge = false;    // it went as soon as the span let it
        bool triesChange = false; // what held would have kept it back
    };

    bool learnt() const { return m_span >= 0; }
    bool probing() const { return m_firstRefusal >= 0 && !learnt(); }
    void learn(qint64 probeAt);
    void tryMore();
    void takeBack(bool triedChange);
    std::deque<Send>::iterator find(qint64 at);

    int m_lanes = Unlimited;
    int m_answers = 0;        // since the last refusal: every few add a transfer
    std::deque<Send> m_sends; // of requests not refused, oldest first
    int m_allowance = 0;
    int m_allowanceHeld = 0;
    int m_allowanceRefused = Unlimited;
    qint64 m_span = -1; // unknown until a probe passes
    qint64 m_spanHeld = -1;
    qint64 m_spanRefused = 0;
    Change m_tried = Change::None;
    bool m_triedAlone = false; // by one photo, while the window is what holds photos back
    int m_takenNearEdge = 0;
    qint64 m_notBefore = 0;
    qint64 m_firstRefusal = -1;
    qint64 m_probeRefused = -1; // when the last probe refused went
    qint64 m_lastLesson = -1;
    int m_probes = 0;
};

} // namespace Shutterhoard
