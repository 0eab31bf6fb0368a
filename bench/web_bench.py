#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser version's speed and size, as figures (a benchmark, not a
test), in one run: pictures of formulas a, g and x in their default
windows, standard colours, at 640 x 480 and 1280 x 1024, drawn

  - on the desktop, as the window's program draws them (vortalis-pictures:
    draw_picture into the headless machine's screen, the lanes and workers
    of the window), on one thread and on N;
  - by the same WebAssembly as the threaded page's, under node, one and N;
  - by the page in headless Chromium: served cross-origin isolated (the
    threaded build) with index.html?threads=1 and ?threads=N, and served
    plain (the one-thread build);

N being the processors that the browser reports (navigator.hardwareConcurrency),
which the desktop is given too; and the page's load, raw and gzipped, for
each build. Then deep pictures of formulas a and g at 640 x 480, sides 1e-9
to 1e-45 about the basin-boundary points of the deep benchmarks
(bench/places.h), drawn the same ways (the page only served cross-origin
isolated): the page opened at each picture's address
(index.html?threads=T&formula=a&...&window=...), which vortalis-pictures
gives beside its time, and the mode typed.

The page's time runs from its first frame of the picture's screen (the mode
set and the fill) to its last change of the picture, as the page draws them
(a frame is drawn only when the screen changed), so it holds the drawing of
the frames (and the one-thread build's yields), to within a frame at
either end.

    bench/web_bench.py [--web build-web] [--native build/tests/web/vortalis-pictures]
                       [--only default|deep]
"""

import argparse
import gzip
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from devtools import Browser  # noqa: E402
from serve import Server  # noqa: E402
from compare_pictures import node  # noqa: E402

LETTERS = "agx"
SIZES = {"640x480": "b", "1280x1024": "e"}  # the mode menu's key for each
DEEP_LETTERS = "ag"
DEEP_SIDES = ("1e-9", "1e-20", "1e-30", "1e-45")
DEEP_SIZE = "640x480"
RUNS = 3
DEEP_PAGE_RUNS = 1  # each opens the page again, whose intro takes some 11 s
QUIET_S = 1.5  # no new frame for this long: the picture and its tune are done
BENCH_LIMIT_S = 1800

# Every frame the page draws, with the screen's size and the time.
RECORD_FRAMES = """
window.frames_drawn = [];
const draw = CanvasRenderingContext2D.prototype.drawImage;
CanvasRenderingContext2D.prototype.drawImage = function(...args) {
  if (this.canvas.id === 'screen')
    window.frames_drawn.push([this.canvas.dataset.screen, performance.now()]);
  return draw.apply(this, args);
};
"""

BUILDS = {
    "one thread": ["index.html", "vortalis.js", "vortalis.wasm"],
    "threaded": ["index.html", "vortalis-threads.js", "vortalis-threads.wasm",
                 "vortalis-threads.worker.js"],
}


def tool_times(command, letters, size, threads, side=None):
    """{letter: (ms, window)} from vortalis-pictures' timing, fastest of its
    runs; the window is the deep picture's, as the page's address takes it."""
    deep = ["--side", side] if side else []
    out = subprocess.run(command + ["--time-lanes", letters, "--size", size,
                                    "--threads", str(threads)] + deep,
                         check=True, capture_output=True, text=True).stdout
    return {words[0]: (float(words[1]), words[3] if side else None)
            for words in map(str.split, out.splitlines())}


def browser_threads(folder):
    with Browser("web_bench", 60) as browser, Server(folder) as server:
        page = browser.open_page()
        page.navigate(server.url("index.html"))
        return int(page.evaluate("navigator.hardwareConcurrency"))


def bench_page(browser):
    """A page of the screen's size that records the frames it draws."""
    page = browser.open_page()
    page.command("Emulation.setDeviceMetricsOverride", width=1300, height=1000,
                 deviceScaleFactor=1, mobile=False)
    page.command("Page.addScriptToEvaluateOnNewDocument", source=RECORD_FRAMES)
    return page


def open_at(browser, page, server, isolated, query):
    """Opens index.html`query` in `page` and waits for its intro."""
    page.navigate(server.url("index.html" + query))
    while page.evaluate("document.getElementById('screen')?.dataset.screen") != "320x200":
        browser.watchdog.check("for the intro")
        time.sleep(0.2)
    if page.evaluate("self.crossOriginIsolated") != isolated:
        raise SystemExit(f"the page is {'not ' if isolated else ''}cross-origin isolated")


def picture_time(browser, page, keys, size, what):
    """The ms from the first frame of the `size` screen that `keys` bring
    to its last, once the page has drawn nothing new for QUIET_S."""
    page.evaluate("window.frames_drawn = []")
    page.type(keys)
    while True:
        browser.watchdog.check(f"for the picture of {what}")
        time.sleep(QUIET_S)
        frames = page.evaluate("window.frames_drawn")
        shown = [t for screen, t in frames if screen == size]
        now = page.evaluate("performance.now()")
        if shown and frames[-1][1] < now - QUIET_S * 1000:
            return shown[-1] - shown[0]


def page_times(folder, isolated, query):
    """{(letter, size): ms}, each the fastest of RUNS pictures typed for."""
    times = {}
    with Browser("web_bench", BENCH_LIMIT_S) as browser, Server(folder, isolated) as server:
        page = bench_page(browser)
        open_at(browser, page, server, isolated, query)
        page.type(" ")
        for _ in range(RUNS):
            for size, mode_key in SIZES.items():
                for letter in LETTERS:
                    spent = picture_time(browser, page, f"{mode_key}{letter}aa\r\r\r\ra",
                                         size, f"{letter} at {size}")
                    times[letter, size] = min(times.get((letter, size), spent), spent)
                    page.type("  ")  # the report, then back to the menus
    return times


def deep_page_times(folder, threads, windows):
    """{(letter, side): ms}, each the fastest of DEEP_PAGE_RUNS pictures of
    the page opened at the picture's address with `threads` threads."""
    times = {}
    with Browser("web_bench", BENCH_LIMIT_S) as browser, Server(folder, True) as server:
        page = bench_page(browser)
        for _ in range(DEEP_PAGE_RUNS):
            for (letter, side), window in windows.items():
                open_at(browser, page, server, True,
                        f"?threads={threads}&formula={letter}&scheme=standard&inversion=off"
                        f"&window={window}")
                spent = picture_time(browser, page, " " + SIZES[DEEP_SIZE], DEEP_SIZE,
                                     f"{letter} at a side of {side}")
                times[letter, side] = min(times.get((letter, side), spent), spent)
    return times


def load_sizes(folder):
    print("the page's load:")
    for build, names in BUILDS.items():
        total, packed = 0, 0
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            total, packed = total + len(data), packed + len(gzip.compress(data, 9))
            print(f"  {name:27} {len(data) / 1024:7.1f} KiB, "
                  f"{len(gzip.compress(data, 9)) / 1024:6.1f} KiB gzipped")
        print(f"  {build + ', all':27} {total / 1024:7.1f} KiB, {packed / 1024:6.1f} KiB gzipped")


def tool_cases(args, letters, cases, all_threads):
    """{(letter, case, threads): ms} on the desktop and under node, one
    thread and all, and {(letter, case): window}; each case a (size, side)
    pair, side None for the default windows."""
    wasm = node() + [os.path.join(args.web, "tools", "vortalis-threads-pictures.js")]
    desktop, webassembly, windows = {}, {}, {}
    for size, side in cases:
        case = side or size
        for threads in (1, all_threads):
            for letter, (ms, window) in tool_times([args.native], letters, size, threads,
                                                   side).items():
                desktop[letter, case, threads] = ms
                windows[letter, case] = window
            for letter, (ms, _) in tool_times(wasm, letters, size, threads, side).items():
                webassembly[letter, case, threads] = ms
    return desktop, webassembly, windows


def print_table(heading, one_thread, all_threads, rows):
    """The rows (label, desktop on 1, [ms on 1], desktop on N, [ms on N])
    under the columns named, each ms beside its ratio to the desktop's."""
    def cell(ms, reference):
        return f"{ms:8.1f} ms ({ms / reference:4.2f} x)"

    print(heading)
    print(f"{'':12} {'desktop, 1':>12} " + " ".join(f"{name:>20}" for name in one_thread)
          + f" {'desktop, N':>12} " + " ".join(f"{name:>20}" for name in all_threads))
    for label, d1, ones, dn, alls in rows:
        print(f"{label:12} {d1:9.1f} ms " + " ".join(cell(ms, d1) for ms in ones)
              + f" {dn:9.1f} ms " + " ".join(cell(ms, dn) for ms in alls))


def default_windows(args, all_threads):
    desktop, webassembly, _ = tool_cases(args, LETTERS, [(size, None) for size in SIZES],
                                         all_threads)
    one = page_times(args.web, True, "?threads=1")
    every = page_times(args.web, True, f"?threads={all_threads}")
    plain = page_times(args.web, False, "")
    print_table(f"fastest of {RUNS}, standard colours; N = {all_threads} threads, as the browser "
                "reports its processors; ratios to the desktop with as many threads",
                ["page, 1", "plain page", "node, 1"], ["page, N", "node, N"],
                [(f"{letter} {size}", desktop[letter, size, 1],
                  [one[letter, size], plain[letter, size], webassembly[letter, size, 1]],
                  desktop[letter, size, all_threads],
                  [every[letter, size], webassembly[letter, size, all_threads]])
                 for size in SIZES for letter in LETTERS])


def deep_windows(args, all_threads):
    desktop, webassembly, windows = tool_cases(
        args, DEEP_LETTERS, [(DEEP_SIZE, side) for side in DEEP_SIDES], all_threads)
    page = {threads: deep_page_times(args.web, threads, windows) for threads in (1, all_threads)}
    print_table(f"deep pictures at {DEEP_SIZE} about the points of bench/places.h, fastest of "
                f"{RUNS} (the page's of {DEEP_PAGE_RUNS}), standard colours; N = {all_threads}; "
                "ratios to the desktop with as many threads",
                ["page, 1", "node, 1"], ["page, N", "node, N"],
                [(f"{letter} {side}", desktop[letter, side, 1],
                  [page[1][letter, side], webassembly[letter, side, 1]],
                  desktop[letter, side, all_threads],
                  [page[all_threads][letter, side], webassembly[letter, side, all_threads]])
                 for letter in DEEP_LETTERS for side in DEEP_SIDES])


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(here, "build-web"))
    parser.add_argument("--native", default=os.path.join(here, "build", "tests", "web",
                                                         "vortalis-pictures"))
    parser.add_argument("--only", choices=("default", "deep"),
                        help="only the default windows' pictures and the load, or only the deep")
    args = parser.parse_args()

    all_threads = browser_threads(args.web)
    if args.only != "deep":
        default_windows(args, all_threads)
        load_sizes(args.web)
    if args.only != "default":
        deep_windows(args, all_threads)
    return 0


if __name__ == "__main__":
    sys.exit(main())
