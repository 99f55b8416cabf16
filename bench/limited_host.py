#!/usr/bin/env python3
"""A photo host that allows so many photo requests in any while and answers 429 (without
Retry-After) past it, served from a thread of ours with the gallery page that lists its photos:
the command line's whole job on it, its time beside the limit's floor and the refusals it met.

Alone: python3 bench/limited_host.py --build build-bench"""

import argparse
import collections
import os
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

from loopback import LoopbackServer

PHOTO = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 64  # a JPEG's start, then 16 KiB


class LimitedHost(LoopbackServer):
    """The gallery page at /photos/bench/ and its photos under /live/: photos past `allowed` in
    any `span_s` seconds (counting those it gave) are refused; sizes other than _o are not
    there."""

    def __init__(self, photos: int, allowed: int, span_s: float):
        super().__init__()
        self.allowed, self.span_s = allowed, span_s
        self.given = collections.deque()
        self.refusals = 0
        self.lock = threading.Lock()
        self.names = [f"{70000 + i}_{i:06x}" for i in range(photos)]
        lines = [f'<meta property="og:url" content="{self.base}photos/bench/" />']
        lines += [f'<div data-photo-owner="bench@N00"><img src="{self.base}live/{name}_m.jpg">'
                  "</div>" for name in self.names]
        self.page = ("\n".join(lines) + "\n").encode()

    def takes(self) -> bool:
        with self.lock:
            now = time.monotonic()
            while self.given and self.given[0] <= now - self.span_s:
                self.given.popleft()
            if len(self.given) >= self.allowed:
                self.refusals += 1
                return False
            self.given.append(now)
            return True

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
                    path = head.split(b" ")[1].decode()
                    connection.sendall(self.reply(path))
            except OSError:
                pass

    def reply(self, path: str) -> bytes:
        if path == "/photos/bench/":
            return self.answer_with(b"200 OK", b"text/html", self.page)
        if path.startswith("/live/") and path.endswith("_o.jpg"):
            if not self.takes():
                return self.answer_with(b"429 Too Many Requests", b"text/plain", b"slow down")
            return self.answer_with(b"200 OK", b"image/jpeg", PHOTO)
        return self.answer_with(b"404 Not Found", b"text/plain", b"")

    @staticmethod
    def answer_with(status: bytes, kind: bytes, body: bytes) -> bytes:
        return (b"HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n"
                % (status, kind, len(body)) + body)


def limited_host_job(args, work: Path, photos=130, allowed=20, span_s=60.0):
    """One run (it lasts minutes): wall seconds, refusals, photos saved, the limit's floor."""
    out = work / "limited-out"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    with LimitedHost(photos, allowed, span_s) as host:
        env = dict(os.environ, SHUTTERHOARD_TEST_SITE_PREFIX=host.base)
        started = time.monotonic()
        log = subprocess.run([str(args.build / "bench" / "cli_bench"), "--only-current-page",
                              f"{host.base}photos/bench/", str(out)], env=env,
                             capture_output=True, text=True).stdout
        wall = time.monotonic() - started
        refusals = host.refusals
    waits = sum(1 for line in log.splitlines() if line.startswith("Waiting "))
    saved = sum(1 for f in out.iterdir() if f.read_bytes() == PHOTO)
    floor = (photos - allowed) / allowed * span_s  # the first allowance at once, then its pace
    return {"wall": wall, "refusals": refusals, "waits": waits, "saved": saved, "photos": photos,
            "floor": floor, "allowed": allowed, "span": span_s}


def print_limited_host(row):
    print(f"\nA photo host allowing {row['allowed']} photos in any {row['span']:.0f} s "
          f"(429 past it, no Retry-After), {row['photos']} photos: saved {row['saved']}, "
          f"{row['wall']:.0f} s against the limit's floor of {row['floor']:.0f} s = "
          f"{row['wall'] / row['floor']:.2f} (target <= 1.15), {row['refusals']} answers of 429 "
          f"(target <= 15), {row['waits']} waiting lines")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--span", type=float, default=60.0, help="seconds (shorter to try it)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="shutterhoard-limited-") as temp:
        print_limited_host(limited_host_job(args, Path(temp), span_s=args.span))


if __name__ == "__main__":
    main()
