/*
 * Decides whether an answer asks for a pause, how long it lasts and how it is shown.
 */
#include "SlowDown.h"

namespace Shutterhoard {

namespace {

constexpr qint64 MaxRetryAfterSeconds = 300;
constexpr qint64 FirstWaitSeconds = 10;

} // namespace

bool asksToSlowDown(const TransferResult &result)
{
    return result.end == TransferEnd::Refused && (result.status == 429 || result.status == 503);
}

qint64 slowDownSeconds(const TransferResult &result, int waitsMade)
{
    // A Retry-After of 900 gives 300, a negative one 0.
    if (result.retryAfterSeconds)
        return qBound<qint64>(0, *result.retryAfterSeconds, MaxRetryAfterSeconds);
    // waitsMade 0 gives 10, 3 gives 80, and 5 or more gives 320.
    return FirstWaitSeconds << qBound(0, waitsMade, MaxSlowDownWaits);
}

QString waitingLine(qint64 seconds)
{
    return QStringLiteral("Waiting %1 seconds: the site asks to slow down.").arg(seconds);
}

} // namespace Shutterhoard
