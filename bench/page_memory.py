#!/usr/bin/env python3
"""The whole job's peak memory on pages near and over the 64 MiB page limit, served from a thread
of ours: pages the job refuses (one that never ends, compressed bombs), compressed pages just
under the limit, and the baseline of a page that is not there.

Alone: python3 bench/page_memory.py --build build-bench [--runs 3]"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import zlib
from pathlib import Path

from loopback import LoopbackServer

KIB = 1024
MIB = 1024 * KIB

LINE = b'<div class="view photo-list-view"><span class="meta">' + b"x" * 120 + b"</span></div>\n"
PHOTO = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 256  # a JPEG's start, then 64 KiB


def lines_of(size: int, base: str, name: str, photos: int = 0, varied: bool = True) -> bytes:
    """A gallery page of `size` bytes: markup lines, its photos after them all. Varied lines
    compress as a page's do, a few to one; the same line over and over, a thousand to one."""
    head = f'<meta property="og:url" content="{base}{name}/" />\n'.encode()
    tail = b"".join(f'<div data-photo-owner="bench@N00"><img src="{base}live/{60000 + i}_'
                    f'{i:06x}_o.jpg"></div>\n'.encode() for i in range(photos))
    room = size - len(head) - len(tail)
    if not varied:
        return head + LINE * (room // len(LINE)) + tail
    rng = random.Random(size)
    row = '<div class="view photo-list-view" data-row="{:07d}"><span class="meta">{:040x}</span></div>\n'
    count = room // len(row.format(0, 0))
    filler = "".join(row.format(i, rng.getrandbits(160)) for i in range(count)).encode()
    rest = room - len(filler)
    return head + filler + (b"x" * (rest - 1) + b"\n" if rest else b"") + tail


def gzipped(body: bytes) -> bytes:
    return zlib.compress(body, 6, 31)


def zstd_compressed(body: bytes) -> bytes:
    return subprocess.run(["zstd", "-q", "-c", "-3"], input=body, check=True,
                          capture_output=True).stdout


class PageServer(LoopbackServer):
    """Answers on 127.0.0.1 from a thread of ours: each page is a path, with the encoding it is
    served in; any address ending in .jpg is a small photo."""

    def __init__(self):
        super().__init__()
        self.pages = {}  # path -> (Content-Encoding or None, body)

    def add(self, name: str, body: bytes, encoding=None):
        self.pages[f"/{name}/".encode()] = (encoding, body)

    def answer(self, connection):
        with connection:
            try:
                path = connection.recv(65536).split(b" ")[1]
                if path == b"/endless/":
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                       b"Connection: close\r\n\r\n")
                    while True:
                        connection.sendall(LINE * 1000)
                elif path.endswith(b".jpg"):
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n"
                                       b"Connection: close\r\nContent-Length: %d\r\n\r\n"
                                       % len(PHOTO) + PHOTO)
                elif path in self.pages:
                    encoding, body = self.pages[path]
                    named = b"Content-Encoding: %s\r\n" % encoding.encode() if encoding else b""
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                       b"Connection: close\r\n%sContent-Length: %d\r\n\r\n"
                                       % (named, len(body)))
                    connection.sendall(body)
                else:
                    connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            except OSError:
                pass


def peak_of(command, env):
    """Runs a command under /usr/bin/time: its peak memory in MiB."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1]) / KIB


def serve_pages(pages: PageServer):
    """The pages measured, each a row: near the limit, over it, and none (the baseline)."""
    rows = {"no page (the baseline)": "missing"}
    page = lines_of(64 * MIB - 4 * KIB, pages.base, "plain", 5)
    pages.add("plain", page)
    rows["a page of 64 MiB (less 4 KiB)"] = "plain"
    for mib in (60, 63):
        pages.add(f"gzip{mib}", gzipped(lines_of(mib * MIB, pages.base, f"gzip{mib}", 5)), "gzip")
        rows[f"a gzip page of {mib} MiB"] = f"gzip{mib}"
    bomb = lines_of(300 * MIB, pages.base, "bomb", varied=False)
    pages.add("bomb", gzipped(bomb), "gzip")
    pages.add("zstdbomb", zstd_compressed(bomb), "zstd")
    rows["an endless page"] = "endless"
    rows["a gzip bomb"] = "bomb"
    rows["a zstd bomb"] = "zstdbomb"
    return rows


def page_peaks(args, work: Path):
    """The command line's whole job's peak on each page (the window's would wait on a refused
    page's message): runs of each, and the photos the last run saved."""
    out = work / "page-memory-out"
    with PageServer() as pages:
        rows = serve_pages(pages)
        env = dict(os.environ, SHUTTERHOARD_TEST_SITE_PREFIX=pages.base)
        for name, path in rows.items():
            runs = []
            for _ in range(min(args.runs, 3)):
                shutil.rmtree(out, ignore_errors=True)
                out.mkdir(parents=True)
                runs.append(peak_of([str(args.build / "bench" / "cli_bench"),
                                     "--only-current-page", pages.base + path + "/", str(out)], env))
            rows[name] = (runs, len(list(out.iterdir())))
    return rows


def spread(values):
    return f"{statistics.median(values):.0f} MiB [{min(values):.0f}-{max(values):.0f}]"


def print_page_peaks(rows):
    baseline = statistics.median(rows["no page (the baseline)"][0])
    print(f"Pages near and over the 64 MiB limit, the command line's whole job peak "
          f"(the job's own on a missing page: {baseline:.0f} MiB)")
    for name, (runs, files) in rows.items():
        if name.startswith("no page"):
            continue
        above = f"{statistics.median(runs) - baseline:.0f} MiB above"
        if "zstd" in name:
            target = f"{above} (target <= 150 in all)"
        elif "bomb" in name or "endless" in name:
            target = f"{above} (target <= 64)"
        else:
            target = f"{files} photos saved (target <= 256)"
        print(f"  {name:<30} {spread(runs)}, {target}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="shutterhoard-page-memory-") as temp:
        print_page_peaks(page_peaks(args, Path(temp)))


if __name__ == "__main__":
    main()
