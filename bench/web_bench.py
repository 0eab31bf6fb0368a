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
each build.

The page's time runs from its first frame of the picture's screen (the mode
set and the fill) to its last change of the picture, as the page draws them
(a frame is drawn only when the screen changed), so it holds the drawing of
the frames (and the one-thread build's yields), to within a frame at
either end.

    bench/web_bench.py [--web build-web] [--native build/tests/web/vortalis-pictures]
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
RUNS = 3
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


def tool_times(command, size, threads):
    """{letter: ms} from vortalis-pictures' timing, fastest of its runs."""
    out = subprocess.run(command + ["--time-lanes", LETTERS, "--size", size,
                                    "--threads", str(threads)],
                         check=True, capture_output=True, text=True).stdout
    return {line.split()[0]: float(line.split()[1]) for line in out.splitlines()}


def browser_threads(folder):
    with Browser("web_bench", 60) as browser, Server(folder) as server:
        page = browser.open_page()
        page.navigate(server.url("index.html"))
        return int(page.evaluate("navigator.hardwareConcurrency"))


def page_times(folder, isolated, query):
    """{(letter, size): ms}, each the fastest of RUNS pictures typed for."""
    times = {}
    with Browser("web_bench", BENCH_LIMIT_S) as browser, Server(folder, isolated) as server:
        page = browser.open_page()
        page.command("Emulation.setDeviceMetricsOverride", width=1300, height=1000,
                     deviceScaleFactor=1, mobile=False)
        page.command("Page.addScriptToEvaluateOnNewDocument", source=RECORD_FRAMES)
        page.navigate(server.url("index.html" + query))
        while page.evaluate("document.getElementById('screen')?.dataset.screen") != "320x200":
            browser.watchdog.check("for the intro")
            time.sleep(0.2)
        if page.evaluate("self.crossOriginIsolated") != isolated:
            raise SystemExit(f"the page is {'not ' if isolated else ''}cross-origin isolated")
        page.type(" ")
        for _ in range(RUNS):
            for size, mode_key in SIZES.items():
                for letter in LETTERS:
                    page.evaluate("window.frames_drawn = []")
                    page.type(f"{mode_key}{letter}aa\r\r\r\ra")
                    while True:
                        browser.watchdog.check(f"for the picture of {letter} at {size}")
                        time.sleep(QUIET_S)
                        frames = page.evaluate("window.frames_drawn")
                        shown = [t for screen, t in frames if screen == size]
                        now = page.evaluate("performance.now()")
                        if shown and frames[-1][1] < now - QUIET_S * 1000:
                            break
                    spent = shown[-1] - shown[0]
                    times[letter, size] = min(times.get((letter, size), spent), spent)
                    page.type("  ")  # the report, then back to the menus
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


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(here, "build-web"))
    parser.add_argument("--native", default=os.path.join(here, "build", "tests", "web",
                                                         "vortalis-pictures"))
    args = parser.parse_args()

    all_threads = browser_threads(args.web)
    wasm = node() + [os.path.join(args.web, "tools", "vortalis-threads-pictures.js")]
    desktop, webassembly = {}, {}
    for size in SIZES:
        for threads in (1, all_threads):
            for letter, ms in tool_times([args.native], size, threads).items():
                desktop[letter, size, threads] = ms
            for letter, ms in tool_times(wasm, size, threads).items():
                webassembly[letter, size, threads] = ms
    one = page_times(args.web, True, "?threads=1")
    every = page_times(args.web, True, f"?threads={all_threads}")
    plain = page_times(args.web, False, "")

    def cell(ms, reference):
        return f"{ms:8.1f} ms ({ms / reference:4.2f} x)"

    print(f"fastest of {RUNS}, standard colours; N = {all_threads} threads, as the browser reports "
          "its processors; ratios to the desktop with as many threads")
    print(f"{'':12} {'desktop, 1':>12} {'page, 1':>20} {'plain page':>20} {'node, 1':>20}"
          f" {'desktop, N':>12} {'page, N':>20} {'node, N':>20}")
    for size in SIZES:
        for letter in LETTERS:
            d1, dn = desktop[letter, size, 1], desktop[letter, size, all_threads]
            print(f"{letter} {size:10} {d1:9.1f} ms {cell(one[letter, size], d1)} "
                  f"{cell(plain[letter, size], d1)} "
                  f"{cell(webassembly[letter, size, 1], d1)} {dn:9.1f} ms "
                  f"{cell(every[letter, size], dn)} "
                  f"{cell(webassembly[letter, size, all_threads], dn)}")
    load_sizes(args.web)
    return 0


if __name__ == "__main__":
    sys.exit(main())
