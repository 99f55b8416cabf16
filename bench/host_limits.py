"""The ways a photo host limits photo requests, each on a clock of seconds that the caller gives:
take(now) says whether a request is taken then (a refused one counts for nothing), next_at(now)
when the next would be. The floor of a job is what a client that knew the limit could do."""

import collections
import math


class SlidingWindow:
    """At most `allowed` requests taken in any `span` seconds."""

    def __init__(self, allowed: int, span: float):
        self.allowed, self.span = allowed, span
        self.given = collections.deque()

    def describe(self) -> str:
        return f"{self.allowed} in any {self.span:g} s"

    def next_at(self, now: float) -> float:
        while self.given and self.given[0] <= now - self.span:
            self.given.popleft()
        return now if len(self.given) < self.allowed else self.given[0] + self.span

    def take(self, now: float) -> bool:
        if self.next_at(now) > now:
            return False
        self.given.append(now)
        return True


class ClockWindows:
    """At most `allowed` requests in each window of `span` seconds counted from `origin`."""

    def __init__(self, allowed: int, span: float, origin: float):
        self.allowed, self.span, self.origin = allowed, span, origin
        self.window, self.count = None, 0

    def describe(self) -> str:
        return f"{self.allowed} in each {self.span:g} s of the clock"

    def next_at(self, now: float) -> float:
        window = math.floor((now - self.origin) / self.span)
        if window != self.window:
            self.window, self.count = window, 0
        return now if self.count < self.allowed else self.origin + (window + 1) * self.span

    def take(self, now: float) -> bool:
        if self.next_at(now) > now:
            return False
        self.count += 1
        return True


class RefilledBucket:
    """A bucket of `size` requests, full at `start`, refilled by one each `every` seconds."""

    def __init__(self, size: int, every: float, start: float):
        self.size, self.every = size, every
        self.tokens, self.at = float(size), start

    def describe(self) -> str:
        return f"a bucket of {self.size}, one more each {self.every:g} s"

    def next_at(self, now: float) -> float:
        if now > self.at:
            self.tokens = min(self.size, self.tokens + (now - self.at) / self.every)
            self.at = now
        return now if self.tokens >= 1 else self.at + (1 - self.tokens) * self.every

    def take(self, now: float) -> bool:
        if self.next_at(now) > now:
            return False
        self.tokens -= 1
        return True


def floor_seconds(limit, photos: int, start: float) -> float:
    """From start, when the last photo could have been taken, each photo sent as soon as the
    limit (a fresh one) takes it: the first allowance at once, then the limit's pace."""
    at = start
    for _ in range(photos):
        at = limit.next_at(at)
        while not limit.take(at):  # a boundary the clock's rounding puts a hair later
            at += 1e-6
    return at - start
