#pragma once

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Shutterhoard::Testing {

// A photo host's limit, asked at a time in milliseconds of the host's own clock about a photo's
// request (its number and its size's): whether it takes it. With commit false it only tells.
using Limit = std::function<bool(qint64 at, int photo, int size, bool commit)>;
// Makes the same limit afresh, the job starting `phase` ms into the host's clock.
using MakeLimit = std::function<Limit()>;

// At most count in any span; earlier: when it took requests before the job began.
inline Limit slidingWindow(int count, qint64 spanMs, QList<qint64> earlier = {})
{
    auto taken = std::make_shared<std::deque<qint64>>(earlier.begin(), earlier.end());
    return [=](qint64 at, int, int, bool commit) {
        while (!taken->empty() && taken->front() <= at - spanMs)
            taken->pop_front();
        if (int(taken->size()) >= count)
            return false;
        if (commit)
            taken->push_back(at);
        return true;
    };
}

// At most count in each span of the clock, the windows starting at multiples of the span.
inline Limit fixedWindow(int count, qint64 spanMs)
{
    auto window = std::make_shared<std::pair<qint64, int>>(-1, 0);
    return [=](qint64 at, int, int, bool commit) {
        const qint64 index = at / spanMs;
        const int used = index == window->first ? window->second : 0;
        if (used >= count)
            return false;
        if (commit)
            *window = {index, used + 1};
        return true;
    };
}

// A bucket of capacity, one more each refill, full at the host's time 0.
inline Limit tokenBucket(int capacity, qint64 refillMs)
{
    auto state = std::make_shared<std::pair<double, qint64>>(capacity, 0); // tokens, when
    return [=](qint64 at, int, int, bool commit) {
        const double tokens =
            qMin<double>(capacity, state->first + double(at - state->second) / refillMs);
        if (tokens < 1)
            return false;
        if (commit)
            *state = {tokens - 1, at};
        return true;
    };
}

// One limit until a time of the host's clock, another after it.
inline Limit changingAt(qint64 at, Limit before, Limit after)
{
    return [=](qint64 now, int photo, int size, bool commit) {
        return now < at ? before(now, photo, size, commit) : after(now, photo, size, commit);
    };
}

inline Limit unlimited()
{
    return [](qint64, int, int, bool) { return true; };
}

inline Limit refusingEverything()
{
    return [](qint64, int, int, bool) { return false; };
}

// Takes everything but every `every`-th request (each n-th when every is 0, only the n-th).
inline Limit busyAt(int nth, int every = 0)
{
    auto asked = std::make_shared<int>(0);
    return [=](qint64, int, int, bool commit) {
        const int number = *asked + 1;
        if (commit)
            ++*asked;
        return every > 0 ? number % every != 0 : number != nth;
    };
}

// The photos of the set are refused at every size; the rest pass the other limit.
inline Limit refusingPhotos(QSet<int> photos, Limit others)
{
    return [=](qint64 at, int photo, int size, bool commit) {
        return !photos.contains(photo) && others(at, photo, size, commit);
    };
}

// The originals (size 0) are refused; the other sizes pass.
inline Limit refusingOriginals()
{
    return [](qint64, int, int size, bool) { return size > 0; };
}

} // namespace Shutterhoard::Testing
