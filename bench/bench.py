#!/usr/bin/env python3
"""Serves a generated gallery with nginx on 127.0.0.1 and measures Shutterhoard beside curl,
wget and gallery-dl on the same work. Prints medians (with minimum and maximum) and ratios."""

import argparse
import json
import math
import os
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import link_timeline
from link_emulator import LinkEmulator
from limited_host import limited_host_rows, print_limited_host_rows
from page_memory import page_peaks, print_page_peaks

KIB = 1024
MIB = 1024 * KIB


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Nginx:
    """An nginx of our own: own config, own port, stopped on exit."""

    def __init__(self, work: Path, root: Path, port: int):
        self.prefix = work / "nginx"
        self.prefix.mkdir()
        user = "user root;\n" if os.geteuid() == 0 else ""
        (self.prefix / "nginx.conf").write_text(f"""{user}worker_processes 2;
pid {self.prefix}/nginx.pid;
error_log {self.prefix}/error.log;
events {{ worker_connections 512; }}
http {{
    access_log off;
    log_format timed '$msec $uri $arg_page';
    sendfile on;
    tcp_nopush on;
    keepalive_requests 1000000;
    types {{ text/html html; image/jpeg jpg; image/png png; }}
    server {{
        listen 127.0.0.1:{port};
        root {root};
        # Originals the site will not give out answer with a redirect.
        location ~ rd_o\\.jpg$ {{ return 302 /unavailable.png; }}
        # Today's gallery: every request counted; what its model does not list is a placeholder.
        location /today/ {{
            access_log {self.prefix}/today.log;
            try_files $uri $uri/index.html @placeholder;
        }}
        location /link/ {{
            try_files $uri $uri/index.html @placeholder;
        }}
        # The site's API for the listing run: each page of the listing is a file of its own.
        location = /services/rest {{
            access_log {self.prefix}/api.log timed;
            default_type application/json;
            try_files /api/$arg_photoset_id/page$arg_page.json =404;
        }}
        location /apilive/ {{
            access_log {self.prefix}/apilive.log timed;
        }}
        location @placeholder {{
            access_log {self.prefix}/today.log;
            return 302 /unavailable.png;
        }}
        location / {{ }}
    }}
}}
""")
        self.conf = self.prefix / "nginx.conf"

    def __enter__(self):
        subprocess.run(["nginx", "-p", str(self.prefix), "-c", str(self.conf)], check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run(["nginx", "-p", str(self.prefix), "-c", str(self.conf), "-s", "stop"],
                       check=False)
        pid_file = self.prefix / "nginx.pid"
        for _ in range(50):
            if not pid_file.exists():
                break
            time.sleep(0.1)


def make_gallery(root: Path, base: str, pages: int, per_page: int, seed: int = 7):
    """Pages in the markup the program reads; photos at several sizes, one original in ten
    redirected. Returns the page addresses and the final photo addresses a user would fetch."""
    rng = random.Random(seed)
    blob = b"\xff\xd8\xff\xe0" + rng.randbytes(5 * MIB)  # photos begin as JPEG files do
    live = root / "live"
    live.mkdir(parents=True)
    (root / "unavailable.png").write_bytes(b"\x89PNG unavailable")
    page_urls, photo_urls = [], []
    for page in range(1, pages + 1):
        lines = ["<!DOCTYPE html>", "<html><head>",
                 f'<meta property="og:url" content="{base}photos/bench" />', "</head><body>"]
        for index in range(per_page):
            redirected = index % 10 == 3
            name = f"{50000 + page * 100 + index}_{rng.getrandbits(24):06x}" + ("rd" if redirected else "")
            size = int(math.exp(rng.uniform(math.log(100 * KIB), math.log(5 * MIB))))
            large = live / f"{name}_b.jpg"
            large.write_bytes(blob[: int(size * 0.6)])
            for code in ("z", "c"):
                (live / f"{name}_{code}.jpg").symlink_to(large.name)
            if not redirected:
                (live / f"{name}_o.jpg").write_bytes(blob[:size])
            photo_urls.append(f"{base}live/{name}_{'b' if redirected else 'o'}.jpg")
            lines.append(f'<div class="view photo-list-photo-view" data-photo-owner="bench@N00">'
                         f'<a href="/photos/bench/{name}/"></a><img src="{base}live/{name}_m.jpg" '
                         f'width="240" height="160" alt=""></div>')
        lines.append("</body></html>")
        folder = root / "photos" / "bench" / ("" if page == 1 else f"page{page}")
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "index.html").write_text("\r\n".join(lines) + "\r\n")
        page_urls.append(f"{base}photos/bench/" + ("" if page == 1 else f"page{page}/"))
    return page_urls, photo_urls


TODAY_SIZES = [("sq", "_s", 75), ("q", "_q", 150), ("t", "_t", 100), ("s", "_m", 240),
               ("n", "_n", 320), ("w", "_w", 400), ("m", "", 500), ("z", "_z", 640),
               ("c", "_c", 800), ("l", "_b", 1024), ("h", "_h", 1600), ("k", "_k", 2048),
               ("3k", "_3k", 3072), ("4k", "_4k", 4096), ("o", "_o", 5477)]


def make_todays_gallery(root: Path, base: str, pages: int, per_page: int, seed: int = 11,
                        folder_name: str = "today", photo_bytes: int = 0):
    """An album in the shape the site sends today: multi-line <img> thumbnails and a model line
    listing each photo's sizes (from 1600 up with secrets of their own); one photo in ten has
    its original withheld. Only the largest listed size of each photo is on disk, so every
    request the model does not direct goes to the placeholder. Photos are 100 KiB to 2 MiB, or
    photo_bytes each when given, or between the two sizes of a photo_bytes pair."""
    rng = random.Random(seed)
    blob = rng.randbytes(2 * MIB)
    live = root / folder_name / "live"
    live.mkdir(parents=True)
    gallery = f"{base}{folder_name}/photos/bench/sets/1"
    page_urls, photo_urls = [], []
    for page in range(1, pages + 1):
        tags, entries = [], []
        for index in range(per_page):
            photo_id = str(51000000000 + page * 1000 + index)
            secret, own = f"{rng.getrandbits(40):010x}", f"{rng.getrandbits(40):010x}"
            withheld = index % 10 == 7
            sizes = {}
            for key, suffix, width in TODAY_SIZES:
                if withheld and key == "o":
                    continue
                name = f"{photo_id}_{own if width >= 1600 else secret}{suffix}.jpg"
                sizes[key] = {"data": {"url": f"//{base.split('//', 1)[1]}{folder_name}/live/{name}",
                                       "width": width, "height": width * 2 // 3}}
            largest = list(sizes.values())[-1]["data"]["url"].rsplit("/", 1)[-1]
            photo_urls.append(f"{base}{folder_name}/live/{largest}")
            low, high = photo_bytes if isinstance(photo_bytes, tuple) else (photo_bytes, photo_bytes)
            size = rng.randrange(low, high + 1) if low else rng.randrange(100 * KIB, 2 * MIB)
            (live / largest).write_bytes(b"\xff\xd8\xff\xe0" + blob[:size])
            entries.append({"data": {"_flickrModelRegistry": "photo-models", "id": photo_id,
                                     "secret": secret, "title": "A photo", "sizes": {"data": sizes}},
                            "exportMetaType": "model"})
            tags.append(f'<div class="view photo-list-photo-view">\n<img\n    src="//'
                        f'{base.split("//", 1)[1]}{folder_name}/live/{photo_id}_{secret}_z.jpg"\n'
                        f'    width="640"\n    loading="lazy"\n    />\n</div>')
        model = {"legend": [], "main": {"set-models": [{"data": {
            "id": "1", "photoCount": pages * per_page,
            "photoPageList": {"data": {"_data": entries, "totalItems": pages * per_page}}}}]},
            "version": 1}
        text = "\n".join(["<!DOCTYPE html>", "<html>", "<head>",
                           f'<meta property="og:url" content="{gallery}"  data-dynamic="true">',
                           "</head>", "<body>"] + tags +
                          ["<script class='modelExport'>",
                           "    modelExport: " + json.dumps(model, separators=(",", ":"))
                           .replace("/", "\\/") + ",", "</script>", "</body>", "</html>", ""])
        folder = root / folder_name / "photos" / "bench" / "sets" / "1" / ("" if page == 1 else f"page{page}")
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "index.html").write_text(text)
        page_urls.append(gallery + "/" + ("" if page == 1 else f"page{page}/"))
    return gallery + "/", page_urls, photo_urls


API_PER_PAGE = 500


def make_listed_album(root: Path, base: str, photos: int, on_page: int, album: str = "72157",
                      first_id: int = 52000000000, seed: int = 17):
    """An album whose page lists only its first photos and carries the site's key; its listing
    through the API as static answer files, in the API's shape (mixed number and text types);
    one small file for each photo's original, the only size on disk."""
    rng = random.Random(seed)
    live = root / "apilive"
    live.mkdir(parents=True, exist_ok=True)
    (root / "api" / album).mkdir(parents=True)
    host = base.split("//", 1)[1]
    listed, entries = [], []
    for index in range(photos):
        photo_id = str(first_id + index)
        secret, own = f"{rng.getrandbits(40):010x}", f"{rng.getrandbits(40):010x}"
        original = f"{photo_id}_{own}_o.jpg"
        (live / original).write_bytes(b"\xff\xd8\xff\xe0" + rng.randbytes(rng.randrange(2 * KIB, 8 * KIB)))
        sizes = {"l": (f"{photo_id}_{secret}_b.jpg", 1024), "o": (original, 4000)}
        api = {"id": photo_id, "owner": "12345678@N00", "secret": secret, "server": "65535",
               "farm": 66, "title": "A photo", "ispublic": 1, "media": "photo",
               "originalformat": "jpg", "originalsecret": own}
        for key, (name, width) in sizes.items():
            api[f"url_{key}"] = f"{base}apilive/{name}"
            api[f"width_{key}"] = str(width) if index % 2 else width
            api[f"height_{key}"] = width * 2 // 3
        listed.append(api)
        if index < on_page:
            entries.append({"data": {"_flickrModelRegistry": "photo-models", "id": photo_id,
                                     "secret": secret, "sizes": {"data": {
                                         key: {"data": {"url": f"//{host}apilive/{name}",
                                                        "width": width, "height": width * 2 // 3}}
                                         for key, (name, width) in sizes.items()}}},
                            "exportMetaType": "model"})
    pages = math.ceil(photos / API_PER_PAGE)
    for page in range(1, pages + 1):
        answer = {"photoset": {"id": album, "owner": "12345678@N00",
                               "photo": listed[(page - 1) * API_PER_PAGE:page * API_PER_PAGE],
                               "page": page, "per_page": API_PER_PAGE, "perpage": API_PER_PAGE,
                               "pages": pages, "total": str(photos)}, "stat": "ok"}
        (root / "api" / album / f"page{page}.json").write_text(json.dumps(answer).replace("/", "\\/"))
    gallery = f"{base}photos/bench/sets/{album}"
    model = {"legend": [], "main": {"set-models": [{"data": {
        "id": album, "photoCount": photos, "photoPageList": {"data": {
            "_data": entries, "totalItems": photos, "fetchedEnd": False}}}}]}, "version": 1}
    folder = root / "photos" / "bench" / "sets" / album
    folder.mkdir(parents=True)
    (folder / "index.html").write_text("\n".join([
        "<!DOCTYPE html>", "<html>", "<head>",
        f'<meta property="og:url" content="{gallery}"  data-dynamic="true">',
        "<script>", f'root.YUI_config.flickr.api.site_key = "{rng.getrandbits(128):032x}";', "</script>",
        "</head>", "<body>", "<script class='modelExport'>",
        "    modelExport: " + json.dumps(model, separators=(",", ":")).replace("/", "\\/") + ",",
        "</script>", "</body>", "</html>", ""]))
    return gallery + "/"


def listed_album_calls(args, work, base, gallery, photos, log: Path):
    """The whole job on an album its page lists in part: calls of the API and photo requests
    per photo saved, from the server's log."""
    out = work / "api-out"
    out.mkdir()
    log.write_text("")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    wall, _, peak = timed([str(args.build / "bench" / "job_bench"), base, gallery, str(out)], env)
    calls = len(log.read_text().splitlines())  # the log holds the API's calls only
    saved = len(list(out.iterdir()))
    return wall, calls, saved, peak


def first_photo_times(args, work, base, gallery, api_log: Path, photo_log: Path):
    """The whole job on an album only the API lists: when its first photo was asked for, after
    its first listing answer, and how long an answer takes (from one call to the next)."""
    out = work / "first-out"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    results = []
    for _ in range(args.runs):
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        api_log.write_text("")
        photo_log.write_text("")
        timed([str(args.build / "bench" / "job_bench"), base, gallery, str(out)], env)
        answers = [float(line.split()[0]) for line in api_log.read_text().splitlines()
                   if len(line.split()) == 3]  # the listing's calls carry a page
        first_photo = min(float(line.split()[0]) for line in photo_log.read_text().splitlines())
        gaps = [b - a for a, b in zip(answers, answers[1:])]
        results.append((first_photo - answers[0], statistics.median(gaps), len(answers),
                        len(list(out.iterdir()))))
    return results


def todays_requests(args, work, base, gallery, log: Path):
    """Runs the whole job on today's gallery; requests to the photo host per photo saved."""
    out = work / "today-out"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    results = []
    for _ in range(args.runs):
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        log.write_text("")
        wall, _, _ = timed([str(args.build / "bench" / "job_bench"), base, gallery, str(out)], env)
        requests = sum(1 for line in log.read_text().splitlines() if "/today/live/" in line)
        results.append((wall, requests, len(list(out.iterdir()))))
    return results


LINK_RTT_S = 0.040
LINK_BITS_PER_S = 100e6


def over_a_link(args, work, root: Path, nginx_port: int, photo_bytes: int, name: str):
    """The whole job and curl over an emulated link of 40 ms and 100 Mbit/s, on today's page
    shape with photos of photo_bytes, beside two floors: one at a time (its bytes at the link's
    rate plus one round trip a request) and the link's own (its bytes at the link's rate plus
    one round trip a page read, as the walk needs each page before the next)."""
    with LinkEmulator(nginx_port, LINK_RTT_S, LINK_BITS_PER_S, f"/{name}/live/".encode()) as link:
        base = f"http://127.0.0.1:{link.port}/"
        gallery, pages, photos = make_todays_gallery(root, base, 2, 25, seed=13, folder_name=name,
                                                     photo_bytes=photo_bytes)
        settle(root / name)
        out = work / f"{name}-out"
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        curl_config = work / f"{name}-curl.cfg"
        curl_config.write_text("".join(f'url = "{u}"\noutput = "{out}/{i}"\n'
                                       for i, u in enumerate(pages + photos)))
        rows = {"shutterhoard": [], "curl": [], "curl, 4 at once": []}
        counts, timelines = {}, {}
        for _ in range(min(args.runs, 3)):
            for tool, command, environment in (
                    ("shutterhoard", [str(args.build / "bench" / "job_bench"), base, gallery, str(out)], env),
                    ("curl", ["curl", "-s", "-f", "-K", str(curl_config)], None),
                    # What the link allows four transfers at once, from a tool made for it.
                    ("curl, 4 at once", ["curl", "-s", "--no-progress-meter", "-f", "--parallel",
                                         "--parallel-max", "4",
                                         "-K", str(curl_config)], None)):
                shutil.rmtree(out, ignore_errors=True)
                out.mkdir(parents=True)
                link.reset_counts()
                wall = timed(command, environment)[0]
                at_rate = link.bytes_down / link.rate
                # The link's floor counts the pages each tool reads: the job's walk reads the
                # given address (its page 1) and the page after the last, curl only the pages.
                page_reads = link.requests - link.photo_requests
                rows[tool].append((wall, at_rate + link.requests * LINK_RTT_S,
                                   at_rate + page_reads * LINK_RTT_S))
                counts[tool] = (link.requests, link.photo_requests, link.bytes_down,
                                len(list(out.iterdir())))
                timelines[tool] = link_timeline.summary(link.timeline, link.connections,
                                                        f"/{name}/live/")
    return rows, counts, len(photos), timelines


def make_big_page(root: Path, base: str, photos):
    """A gallery page just under the 64 MiB page limit: ordinary markup lines, a few photos."""
    folder = root / "bigpage"
    folder.mkdir()
    filler = '<div class="view photo-list-view"><span class="meta">' + "x" * 120 + "</span></div>\n"
    lines = [f'<meta property="og:url" content="{base}bigpage" />\n']
    lines += [f'<div data-photo-owner="bench@N00"><img src="{url}"></div>\n' for url in photos[:5]]
    body = "".join(lines)
    limit = 64 * MIB - 4 * KIB
    with open(folder / "index.html", "w") as page:
        page.write(body)
        page.write(filler * ((limit - len(body)) // len(filler)))
    return f"{base}bigpage/"


def big_page_peak(args, work, base, address):
    """The whole job on one page of nearly 64 MiB: its peak memory."""
    out = work / "big-page-out"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    peaks = []
    for _ in range(min(args.runs, 3)):
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        peaks.append(timed([str(args.build / "bench" / "job_bench"), base, address, str(out)], env)[2])
    return peaks


def timed(command, env=None, check=True):
    """Runs a command under /usr/bin/time: wall seconds, CPU seconds, peak memory in MiB."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", report.name] + command,
                       check=check, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
                       if not check else None)
        wall, user, system, peak = report.read().split()[-4:]
    return float(wall), float(user) + float(system), int(peak) / KIB


def measure(runs, out, tools):
    """Runs each (name, command, env) of tools `runs` times, each time into a fresh, empty output
    folder. The tools take turns within every round, so a slow spell of this shared machine
    falls on all of them alike rather than on one."""
    samples = {name: [] for name, _, _ in tools}
    files = {}
    for _ in range(runs):
        for name, command, env in tools:
            shutil.rmtree(out, ignore_errors=True)
            out.mkdir(parents=True)
            os.sync()  # the previous run's write-back is not this run's cost
            samples[name].append(timed(command, env))
            files[name] = len(list(out.iterdir()))
    results = []
    for name, _, _ in tools:
        columns = list(zip(*samples[name]))
        results.append({"name": name, "wall": columns[0], "cpu": columns[1], "peak": columns[2],
                        "files": files[name]})
    return results


def settle(root: Path):
    """Writes the freshly generated files out and reads them once, so the first measured runs
    neither compete with the write-back nor read from the disk."""
    os.sync()
    for path in root.rglob("*"):
        if path.is_file() and not path.is_symlink():
            with open(path, "rb") as data:
                while data.read(8 * MIB):
                    pass


def spread(values, unit, digits=2):
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"[{min(values):.{digits}f}-{max(values):.{digits}f}]")


def whole_job(args, work, base, pages, photos):
    out = work / "out"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    curl_config = work / "curl.cfg"
    entries = pages + photos
    curl_config.write_text("".join(f'url = "{u}"\noutput = "{out}/{i}_{u.rstrip("/").rsplit("/", 1)[-1]}"\n'
                                   for i, u in enumerate(entries)))
    url_list = work / "all.txt"
    url_list.write_text("\n".join(entries) + "\n")
    photo_list = work / "photos.txt"
    photo_list.write_text("\n".join(photos) + "\n")
    return measure(args.runs, out, [
        ("shutterhoard",
         [str(args.build / "bench" / "job_bench"), base, f"{base}photos/bench/", str(out)], env),
        ("  log hidden",
         [str(args.build / "bench" / "job_bench"), base, f"{base}photos/bench/", str(out),
          "hidden-log"], env),
        ("  with details",
         [str(args.build / "bench" / "job_bench"), base, f"{base}photos/bench/", str(out),
          "details"], env),
        # The same list as curl's, through the program's own transport without the window.
        ("transfers only",
         [str(args.build / "bench" / "retrieval_bench"), "list", str(url_list), str(out)], None),
        ("curl", ["curl", "-s", "-f", "-K", str(curl_config)], None),
        ("wget", ["wget", "-q", "-i", str(url_list), "-P", str(out)], None),
        ("gallery-dl",
         ["gallery-dl", "-q", "--config-ignore", "-D", str(out), "-i", str(photo_list)], None),
    ])


def make_many_photos(root: Path, base: str, photos: int, per_page: int = 500):
    """A gallery of many tiny photos, every original a link to one file of 1 KiB, so that the
    cost a photo outside its transfer (the log, the title, the bar) is what a job measures."""
    folder_name = "many"
    live = root / folder_name / "live"
    live.mkdir(parents=True)
    (live / "blob.jpg").write_bytes(b"\xff\xd8\xff\xe0" + bytes(1020))
    pages = (photos + per_page - 1) // per_page
    for page in range(1, pages + 1):
        lines = ["<!DOCTYPE html>", "<html><head>",
                 f'<meta property="og:url" content="{base}photos/{folder_name}" />', "</head><body>"]
        for index in range((page - 1) * per_page, min(photos, page * per_page)):
            name = f"{60000000 + index}_{index * 2654435761 % (1 << 24):06x}"
            (live / f"{name}_o.jpg").symlink_to("blob.jpg")
            lines.append(f'<div class="view photo-list-photo-view" data-photo-owner="many@N00">'
                         f'<a href="/photos/{folder_name}/{name}/"></a><img src="{base}{folder_name}/'
                         f'live/{name}_m.jpg" width="240" height="160" alt=""></div>')
        lines.append("</body></html>")
        page_folder = root / "photos" / folder_name / ("" if page == 1 else f"page{page}")
        page_folder.mkdir(parents=True, exist_ok=True)
        (page_folder / "index.html").write_text("\r\n".join(lines) + "\r\n")
    return f"{base}photos/{folder_name}/"


def window_and_command_line(args, work, base, gallery):
    """The window's whole job and the command line's on the same gallery, taking turns."""
    out = work / "many-out"
    window_env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cli_env = dict(os.environ, SHUTTERHOARD_TEST_SITE_PREFIX=base)
    return measure(args.runs, out, [
        ("window", [str(args.build / "bench" / "job_bench"), base, gallery, str(out)], window_env),
        ("command line", [str(args.build / "bench" / "cli_bench"), gallery, str(out)], cli_env),
    ])


def print_window_rows(args, rows):
    window, command_line = rows
    print(f"\nThe window beside the command line, {args.window_photos} photos of 1 KiB "
          "(offscreen, median [min-max])")
    for r in rows:
        print(f"  {r['name']:<14} wall {spread(r['wall'], 's'):>22}   cpu {spread(r['cpu'], 's'):>22}"
              f"   {r['files']} files")
    print(f"  window / command line: wall "
          f"{statistics.median(window['wall']) / statistics.median(command_line['wall']):.2f}"
          f" (target <= 1.3)   cpu "
          f"{statistics.median(window['cpu']) / statistics.median(command_line['cpu']):.2f}")


def window_row_alone(args):
    with tempfile.TemporaryDirectory(prefix="shutterhoard-bench-") as temp:
        work = Path(temp)
        root = work / "www"
        port = free_port()
        base = f"http://127.0.0.1:{port}/"
        gallery = make_many_photos(root, base, args.window_photos)
        settle(root)
        with Nginx(work, root, port):
            rows = window_and_command_line(args, work, base, gallery)
    print_window_rows(args, rows)
    return 0


def print_link_rows(links, show_timelines=False):
    print(f"\nOver a link of {LINK_RTT_S * 1000:.0f} ms round trip and {LINK_BITS_PER_S / 1e6:.0f} Mbit/s "
          f"shared by all connections (today's page shape, 2 pages x 25 photos)")
    print("  one-at-a-time floor = bytes / rate + requests x round trip; "
          "link floor = bytes / rate + pages read x round trip")
    for size_name, (link_rows, link_counts, link_photos, timelines) in links.items():
        print(f"  photos of {size_name}:")
        for tool, samples in link_rows.items():
            requests, _, down, files = link_counts[tool]
            walls = [w for w, _, _ in samples]
            print(f"    {tool:<16} wall {spread(walls, 's')}   one-at-a-time floor "
                  f"{spread([f for _, f, _ in samples], 's')}   link floor "
                  f"{spread([f for _, _, f in samples], 's')}   {requests} requests, "
                  f"{down / MIB:.1f} MiB, {files} files")
        job = statistics.median(w for w, _, _ in link_rows["shutterhoard"])
        curl_wall = statistics.median(w for w, _, _ in link_rows["curl"])
        link_floor = statistics.median(f for _, _, f in link_rows["shutterhoard"])
        targets = ("(target <= 0.5)", "(target <= 1.3)") if "300 KB" in size_name else ("", "")
        print(f"    shutterhoard / curl one at a time {job / curl_wall:.2f} {targets[0]};"
              f" / link floor {job / link_floor:.2f} {targets[1]}")
        _, photo_requests, _, saved = link_counts["shutterhoard"]
        print(f"    photo requests per saved photo: {photo_requests / max(saved, 1):.2f} "
              f"({photo_requests} requests, {saved} of {link_photos} photos saved)")
        if show_timelines:
            for tool, text in timelines.items():
                print(f"    timeline of {tool}'s last run:\n      " + text.replace("\n", "\n      "))


def link_rows(args, work, root: Path, port: int):
    # Real photos differ in size, as the middle row's do.
    return {"300 KB": over_a_link(args, work, root, port, 300 * 1000, "link300"),
            "200 to 400 KB (300 KB on average)":
                over_a_link(args, work, root, port, (200 * 1000, 400 * 1000), "linkmix"),
            "1 MiB": over_a_link(args, work, root, port, MIB, "link1024")}


def link_rows_alone(args):
    with tempfile.TemporaryDirectory(prefix="shutterhoard-bench-") as temp:
        work = Path(temp)
        root = work / "www"
        root.mkdir()
        port = free_port()
        with Nginx(work, root, port):
            links = link_rows(args, work, root, port)
    print_link_rows(links, show_timelines=True)
    return 0


def single_photo(args, work, base):
    out = work / "big"
    target = out / "huge.jpg"
    command_program = [str(args.build / "bench" / "retrieval_bench"), "transfer",
                       f"{base}huge/huge_o.jpg", str(target)]
    command_curl = ["curl", "-s", "-f", "-o", str(target), f"{base}huge/huge_o.jpg"]
    return measure(args.runs, out, [("shutterhoard", command_program, None),
                                    ("curl -o", command_curl, None)])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pages", type=int, default=20)
    parser.add_argument("--per-page", type=int, default=50)
    parser.add_argument("--big-mib", type=int, default=1024)
    parser.add_argument("--window-photos", type=int, default=100000)
    parser.add_argument("--only-window", action="store_true",
                        help="only the window beside the command line on many tiny photos")
    parser.add_argument("--only-link", action="store_true",
                        help="only the link's rows, each tool's last run told as a timeline")
    args = parser.parse_args()
    if args.only_window:
        return window_row_alone(args)
    if args.only_link:
        return link_rows_alone(args)

    with tempfile.TemporaryDirectory(prefix="shutterhoard-bench-") as temp:
        work = Path(temp)
        root = work / "www"
        port = free_port()
        base = f"http://127.0.0.1:{port}/"
        pages, photos = make_gallery(root, base, args.pages, args.per_page)
        todays_gallery, _, _ = make_todays_gallery(root, base, args.pages, args.per_page)
        big_page = make_big_page(root, base, photos)
        listed_photos = 1234
        listed_album = make_listed_album(root, base, listed_photos, 100)
        api_only_photos = 10000
        api_only_album = make_listed_album(root, base, api_only_photos, 0, "72158", 53000000000)
        (root / "huge").mkdir()
        with open(root / "huge" / "huge_o.jpg", "wb") as huge:
            huge.write(b"\xff\xd8\xff\xe0")
            huge.truncate(args.big_mib * MIB)
        many_photos = make_many_photos(root, base, args.window_photos)
        settle(root)
        gallery_bytes = sum(f.stat().st_size for f in (root / "live").iterdir() if not f.is_symlink())
        print(f"gallery: {args.pages} pages x {args.per_page} photos, "
              f"{gallery_bytes / MIB:.0f} MiB on disk; {args.runs} runs each\n")

        with Nginx(work, root, port):
            jobs = whole_job(args, work, base, pages, photos)
            window_rows = window_and_command_line(args, work, base, many_photos)
            big = single_photo(args, work, base)
            today = todays_requests(args, work, base, todays_gallery, work / "nginx" / "today.log")
            big_page_peaks = big_page_peak(args, work, base, big_page)
            page_rows = page_peaks(args, work)
            limited = limited_host_rows(args.build, work)
            listed = listed_album_calls(args, work, base, listed_album, listed_photos,
                                        work / "nginx" / "api.log")
            first_photos = first_photo_times(args, work, base, api_only_album,
                                             work / "nginx" / "api.log",
                                             work / "nginx" / "apilive.log")
            links = link_rows(args, work, root, port)
        stop = subprocess.run([str(args.build / "bench" / "retrieval_bench"), "stop", "20"],
                              check=True, capture_output=True, text=True).stdout.strip()
        harvest = {n: [] for n in (1000, 10000)}
        for _ in range(args.runs):
            for n in harvest:
                harvest[n].append(subprocess.run(
                    [str(args.build / "bench" / "harvest_bench"), str(n), "100"],
                    check=True, capture_output=True, text=True).stdout.strip())
        listing = [subprocess.run(
            [str(args.build / "bench" / "listing_bench"), "200", str(API_PER_PAGE), wrapper],
            check=True, capture_output=True, text=True).stdout.strip()
            for wrapper in ("photoset", "photos") for _ in range(3)]
        todays_harvest = [subprocess.run(
            [str(args.build / "bench" / "harvest_bench"), "1000", "100", "today"],
            check=True, capture_output=True, text=True).stdout.strip() for _ in range(3)]

    print("Whole job (median [min-max])")
    print(f"{'tool':<14}{'wall':>24}{'cpu':>24}{'peak memory':>28}{'files':>8}")
    for r in jobs:
        print(f"{r['name']:<14}{spread(r['wall'], 's'):>24}{spread(r['cpu'], 's'):>24}"
              f"{spread(r['peak'], 'MiB', 1):>28}{r['files']:>8}")
    program = jobs[0]
    print("\nratios, shutterhoard / other (median wall, median cpu):")
    for r in jobs[1:]:
        if r["name"] in ("transfers only", "  log hidden", "  with details"):
            continue
        target = " (target <= 1.0)" if r["name"] == "curl" else ""
        print(f"  / {r['name']:<12} wall {statistics.median(program['wall']) / statistics.median(r['wall']):.2f}"
              f"{target}   cpu {statistics.median(program['cpu']) / statistics.median(r['cpu']):.2f}")
    hidden, details, transport, curl = jobs[1], jobs[2], jobs[3], jobs[4]
    print(f"  shutterhoard / log hidden: wall "
          f"{statistics.median(program['wall']) / statistics.median(hidden['wall']):.2f}"
          "   (what showing the log costs)")
    print(f"  with details / shutterhoard: wall "
          f"{statistics.median(details['wall']) / statistics.median(program['wall']):.2f}"
          " (target <= 1.1)   (a sidecar beside every photo, its file's date)")
    print(f"  transfers only / curl: wall "
          f"{statistics.median(transport['wall']) / statistics.median(curl['wall']):.2f}"
          "   (the program's transport alone on curl's list: pages and final photo addresses)")
    print("(files: what the last run left in its folder; curl, wget and the transfers also keep the pages)")

    print_window_rows(args, window_rows)

    print(f"\nSingle photo of {args.big_mib} MiB")
    for r in big:
        rates = [args.big_mib / w for w in r["wall"]]
        print(f"  {r['name']:<14} rate {spread(rates, 'MiB/s', 0):>26}   peak {spread(r['peak'], 'MiB', 1)}")
    rate_ratio = statistics.median(big[1]["wall"]) / statistics.median(big[0]["wall"])
    print(f"  rate ratio shutterhoard / curl: {rate_ratio:.2f}")

    print(f"\nA page of 64 MiB (less 4 KiB): whole job peak {spread(big_page_peaks, 'MiB', 0)}"
          " (target <= 256 for a page of 63 MiB)")
    print_page_peaks(page_rows)
    print_limited_host_rows(limited)

    print_link_rows(links)

    print(f"\n{stop}")
    cpu = {}
    for n, reports in harvest.items():
        cpu[n] = [float(report.split(" in ")[1].split()[0]) for report in reports]
        print(f"{reports[0].split(':')[0]}: {n * 100} addresses in {spread(cpu[n], 'CPU s', 3)}")
    print(f"harvest cost ratio, ten times the pages (medians): "
          f"{statistics.median(cpu[10000]) / statistics.median(cpu[1000]):.1f} (target <= 11)")

    print(f"\nToday's page shape ({args.pages} pages x {args.per_page} photos, model of 15 sizes a photo)")
    walls = [w for w, _, _ in today]
    per_photo = [r / max(f, 1) for _, r, f in today]
    print(f"  whole job {spread(walls, 's')}, photos saved {today[-1][2]} of {args.pages * args.per_page}, "
          f"requests per saved photo {spread(per_photo, '', 2)}")
    page_ms = [float(r.split(" CPU s, ")[1].split(" ms")[0]) for r in todays_harvest]
    peaks = [float(r.split("peak ")[1].split(" MiB")[0]) for r in todays_harvest]
    seconds = [float(r.split(" photos in ")[1].split(" CPU s")[0]) for r in todays_harvest]
    print(f"  harvest of 1000 pages of about 1 MB (17 sizes a photo): {spread(seconds, 'CPU s', 2)}, "
          f"{spread(page_ms, 'ms a page', 2)} (target <= 3), walk peak {spread(peaks, 'MiB', 0)}")

    wall, calls, saved, peak = listed
    print(f"\nThe site's API (an album of {listed_photos} photos, its page listing 100): "
          f"{calls} calls for {saved} photos saved = {calls / max(saved, 1):.5f} a photo "
          f"(target <= 1/{API_PER_PAGE} + 2 a job = {1 / API_PER_PAGE + 2 / listed_photos:.5f}); "
          f"whole job {wall:.2f} s (calls a second apart), peak {peak:.0f} MiB")
    delays = [d * 1000 for d, _, _, _ in first_photos]
    answer_ms = [g * 1000 for _, g, _, _ in first_photos]
    print(f"  first photo of an album of {api_only_photos} photos only the API lists "
          f"({first_photos[-1][2]} answers, {first_photos[-1][3]} photos saved): "
          f"{spread(delays, 'ms', 0)} after the first answer "
          f"(target <= one answer's time, {spread(answer_ms, 'ms', 0)})")
    per_answer = [float(r.split(" an answer")[0].split(", ")[-1].split(" ms")[0]) for r in listing]
    listing_peaks = [float(r.split("peak ")[1].split(" MiB")[0]) for r in listing]
    print(f"  listing of 100000 photos in 200 answers of {API_PER_PAGE}: "
          f"{spread(per_answer, 'ms CPU an answer', 2)} (target <= 5), "
          f"peak {spread(listing_peaks, 'MiB', 0)} (target < 200)")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
