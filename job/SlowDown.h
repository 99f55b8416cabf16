#pragma once

#include "TransferResult.h"

#include <QString>

namespace Shutterhoard {

// A site that answers "too many requests" (429) or "unavailable" (503) is asked again after a
// wait, at most this many times for one address.
inline constexpr int MaxSlowDownWaits = 5;

bool asksToSlowDown(const TransferResult &result);

// The wait before asking again: the answer's Retry-After (at most 300 s), otherwise 10 s
// doubled for each wait already made at the address.
qint64 slowDownSeconds(const TransferResult &result, int waitsMade);

QString waitingLine(qint64 seconds);

} // namespace Shutterhoard
