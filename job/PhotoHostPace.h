#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <optional>

namespace Shutterhoard {

// How fast one photo host lets a job fetch, learnt from its refusals ("too many requests",
// "unavailable"); times are milliseconds on the job's clock. Until the host refuses, nothing is
// held. What it took before its first refusal is its allowance; probes after growing pauses
// find its span, how long it remembers a request. From then on at most the allowance go in any
// span, one transfer at a time at first: each allowance taken near the span's edge without a
// refusal adds a transfer and shortens the span by a twentieth, never to a span it refused; a
// refusal brings back the last span that held or, where that one was refused, halves the
// allowance. A sliding window, a fixed one and a token bucket are all met within a few refusals.
class PhotoHostPace final
{
public:
    PhotoHostPace();

    // How many transfers may be under way to the host at once: any number until it refuses.
    int lanes() const { return m_lanes; }
    // The earliest time the next request may go.
    qint64 allowedAt() const;
    void sent(qint64 at);
    // The answer to the request sent then was no refusal: the host counted it.
    void accepted(qint64 sentAt);
    // The request sent then was refused, heard now; second: how long a second of a pause lasts.
    // The pause it begins, from now; nothing when it was sent before the last refusal heard,
    // which it teaches nothing new.
    std::optional<qint64> refused(qint64 sentAt, qint64 now,
                                  std::optional<qint64> retryAfterSeconds,
                                  std::chrono::milliseconds second);

private:
    struct Send
    {
        qint64 at = 0;
        bool nearEdge = false; // it went as soon as the span let it
    };

    bool learnt() const { return m_span >= 0; }
    void learnFromProbe(qint64 sentAt);
    void takeAllowance(bool nearEdge);
    std::deque<Send>::iterator find(qint64 at);

    int m_lanes;
    std::deque<Send> m_sends; // of requests not refused, oldest first
    int m_allowance = 0;
    qint64 m_span = -1; // unknown until a probe passes
    qint64 m_spanHeld = -1;
    qint64 m_spanRefused = 0;
    qint64 m_notBefore = 0;
    qint64 m_firstRefusal = -1;
    qint64 m_probeRefused = -1; // when the last probe refused went
    qint64 m_lastLesson = -1;
    int m_probes = 0;
    int m_taken = 0; // since the last refusal or step
    int m_takenNearEdge = 0;
};

} // namespace Shutterhoard
