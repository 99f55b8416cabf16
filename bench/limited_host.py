#!/usr/bin/env python3
"""A photo host that limits photo requests (a sliding window, windows of the clock, a refilled
bucket) and answers 429 (without Retry-After) past its limit, served from a thread of ours with
the site's pages and API: the command line's whole job on it, one row per way of limiting and of
listing, each job's time beside the limit's floor and the refusals it met.

Alone: python3 bench/limited_host.py --build build-bench [--row sliding] [--scale 0.25]"""

import argparse
import os
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

from host_limits import ClockWindows, RefilledBucket, SlidingWindow, floor_seconds
from limited_site import ListedSite, gallery_page
from loopback import LoopbackServer

PHOTO = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 64  # a JPEG's start, then 16 KiB
LISTING_SLACK_S = 10.0  # what listing through the API may add to a job beside its floor


class LimitedHost(LoopbackServer):
    """The pages and the API of the site, and photos under /live/ taken as the limit allows;
    sizes other than _o are not there. Keeps when each photo request came and how it went."""

    def __init__(self, photos: int, albums: dict):
        super().__init__()
        self.limit = None
        self.lock = threading.Lock()
        self.names = [f"{70000 + i}_{i:06x}" for i in range(photos)]
        self.page = gallery_page(self.base, self.names)
        self.site = ListedSite(self.base, albums)
        self.requests = []  # (seconds on the host's clock, taken)

    def takes(self) -> bool:
        with self.lock:
            now = time.monotonic()
            taken = self.limit.take(now)
            self.requests.append((now, taken))
            return taken

    def answer(self, connection):
        """Answers requests on one connection, kept alive, until the client closes it."""
        with connection:
            pending = b""
            try:
                while True:
                    while b"\r\n\r\n" not in pending:
                        data = connection.recv(65536)
                        if not data:
                            return
                        pending += data
                    head, pending = pending.split(b"\r\n\r\n", 1)
                    target = head.split(b" ")[1].decode()
                    connection.sendall(self.reply(target))
            except OSError:
                pass

    def reply(self, target: str) -> bytes:
        path = target.split("?", 1)[0]
        if path == "/photos/bench/":
            return self.answer_with(b"200 OK", b"text/html", self.page)
        if path == "/services/rest":
            return self.answer_with(b"200 OK", b"application/json", self.site.answer(target))
        if path.startswith("/live/") and path.endswith("_o.jpg"):
            if not self.takes():
                return self.answer_with(b"429 Too Many Requests", b"text/plain", b"slow down")
            return self.answer_with(b"200 OK", b"image/jpeg", PHOTO)
        page = self.site.page(path)
        if page is not None:
            return self.answer_with(b"200 OK", b"text/html; charset=utf-8", page)
        return self.answer_with(b"404 Not Found", b"text/plain", b"")

    @staticmethod
    def answer_with(status: bytes, kind: bytes, body: bytes) -> bytes:
        return (b"HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n"
                % (status, kind, len(body)) + body)


# Each row: its way of limiting (spans scaled by the run's scale, the clock's windows begun
# before the job by the run's phase of one), and what the job saves.
ROWS = {
    "sliding": ("sliding window", lambda s, start, phase: SlidingWindow(20, 60 * s), "page"),
    "clock": ("clock windows", lambda s, start, phase: ClockWindows(8, 15 * s, start - phase * 15 * s),
              "page"),
    "bucket": ("refilled bucket", lambda s, start, phase: RefilledBucket(10, 2 * s, start), "page"),
    "listing": ("API listing", lambda s, start, phase: SlidingWindow(20, 60 * s), "album"),
    "albums": ("member's albums", lambda s, start, phase: SlidingWindow(20, 60 * s), "albums"),
}
PAGE_PHOTOS = 130
ALBUM = ("72157000000000001", 130)
ALBUMS = {f"7215700000000010{i}": 30 for i in range(1, 5)}


def limited_host_row(build: Path, work: Path, row: str, scale=1.0, phase=0.5):
    """One job (it lasts minutes): its wall seconds, the refusals it met, the photos saved, and
    the floor: from the job's start, every photo known at once."""
    name, make_limit, saves = ROWS[row]
    albums = {"page": {}, "album": dict([ALBUM]), "albums": ALBUMS}[saves]
    photos = PAGE_PHOTOS if saves == "page" else sum(albums.values())
    out = work / f"limited-{row}"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    with LimitedHost(PAGE_PHOTOS, albums) as host:
        address = {"page": f"{host.base}photos/bench/",
                   "album": host.site.album_address(ALBUM[0]),
                   "albums": host.site.albums_address()}[saves]
        env = dict(os.environ, SHUTTERHOARD_TEST_SITE_PREFIX=host.base)
        started = time.monotonic()
        host.limit = make_limit(scale, started, phase)
        # The API lists the rest of a gallery only when the job may go past its first page.
        only_page = ["--only-current-page"] if saves == "page" else []
        job = subprocess.run([str(build / "bench" / "cli_bench"), *only_page, address, str(out)],
                             env=env, capture_output=True, text=True)
        wall = time.monotonic() - started
        requests = list(host.requests)
        calls = len(host.site.calls)
    first = requests[0][0] if requests else started
    saved = sum(1 for f in out.rglob("*") if f.is_file() and f.read_bytes() == PHOTO)
    return {"row": row, "name": name, "limit": host.limit.describe(), "saves": saves,
            "photos": photos, "albums": len(albums), "saved": saved, "wall": wall,
            "floor": floor_seconds(make_limit(scale, started, phase), photos, started),
            "refusals": sum(1 for _, taken in requests if not taken),
            "waits": sum(1 for line in job.stdout.splitlines() if line.startswith("Waiting ")),
            "calls": calls, "exit": job.returncode,
            "requests": [(at - first, taken) for at, taken in requests]}


def limited_host_rows(build: Path, work: Path, rows=tuple(ROWS), scale=1.0, phase=0.5):
    return [limited_host_row(build, work, row, scale, phase) for row in rows]


def target_ratio(row) -> float:
    slack = LISTING_SLACK_S if row["saves"] != "page" else 0.0
    return (1.2 * row["floor"] + slack) / row["floor"]


def print_limited_host_rows(rows, times=False):
    print("\nThe command line's job on a photo host that answers 429 (no Retry-After) past its "
          "limit; floor: when a client that knew the limit could have had the last photo (the "
          "first allowance at once); target: 1.2 times the floor (plus "
          f"{LISTING_SLACK_S:.0f} s where the API lists the photos) and at most 15 answers of 429 "
          "a job")
    for row in rows:
        what = {"page": "on one gallery page",
                "album": "of an album the API lists",
                "albums": f"in {row['albums']} albums of a member the API lists"}[row["saves"]]
        ratio = row["wall"] / row["floor"]
        print(f"  {row['name']:<16} {row['limit']:<34} {row['photos']} photos {what}: "
              f"saved {row['saved']}, {row['wall']:.0f} s against a floor of {row['floor']:.0f} s "
              f"= {ratio:.2f} (target <= {target_ratio(row):.2f}), {row['refusals']} answers of "
              f"429 (target <= 15), {row['waits']} waiting lines"
              + (f", {row['calls']} API calls" if row["calls"] else "")
              + (f", exit {row['exit']}" if row["exit"] else ""))
        if times:
            print(f"    the host's photo requests (s from the first): {request_times(row)}")


def request_times(row) -> str:
    """Photo requests by the whole second from the first, taken (+) and refused (x)."""
    seconds = {}
    for at, taken in row["requests"]:
        counts = seconds.setdefault(int(at), [0, 0])
        counts[0 if taken else 1] += 1
    return " ".join(f"{s}:" + (f"+{t}" if t else "") + (f"x{r}" if r else "")
                    for s, (t, r) in sorted(seconds.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--row", action="append", choices=list(ROWS),
                        help="a row to run (again for more; every row when none is named)")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="each limit's spans times this (0.25 to try the rows quickly)")
    parser.add_argument("--phase", type=float, default=0.5,
                        help="how far into a clock window the job starts, 0 to 1")
    parser.add_argument("--times", action="store_true", help="print the host's request times")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="shutterhoard-limited-") as temp:
        rows = limited_host_rows(args.build, Path(temp), args.row or tuple(ROWS), args.scale,
                                 args.phase)
    print_limited_host_rows(rows, args.times)


if __name__ == "__main__":
    main()
