#!/usr/bin/env python3
"""The browser version's speed and size, as figures (a benchmark, not a
test): a 640 x 480 picture of formulas a and g in their default windows,
standard colours, drawn by the page in headless Chromium, against the plain
procedure on this machine and the same WebAssembly under node, all in one
run; and the page's load size, raw and compressed.

The page's time runs from its first frame of the 640 x 480 screen (the mode
set and the fill) to its last change of the picture, as the page draws them
(a frame is drawn only when the screen changed), so it holds the program's
yields and the drawing of the frames, to within a frame at either end.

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

LETTERS = "ag"
RUNS = 3
QUIET_S = 1.5  # no new frame for this long: the picture and its tune are done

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


def plain_times(command):
    out = subprocess.run(command + ["--time", LETTERS], check=True, capture_output=True,
                         text=True).stdout
    return {line.split()[0]: float(line.split()[1]) for line in out.splitlines()}


def page_times(folder):
    times = {letter: [] for letter in LETTERS}
    with Browser("web_bench", 600) as browser, Server(folder) as server:
        page = browser.open_page()
        page.command("Emulation.setDeviceMetricsOverride", width=1300, height=1000,
                     deviceScaleFactor=1, mobile=False)
        page.command("Page.addScriptToEvaluateOnNewDocument", source=RECORD_FRAMES)
        page.navigate(server.url("index.html"))
        while page.evaluate("document.getElementById('screen').dataset.screen") != "320x200":
            time.sleep(0.2)
        page.type(" ")
        for _ in range(RUNS):
            for letter in LETTERS:
                page.evaluate("window.frames_drawn = []")
                page.type(f"b{letter}aa\r\r\r\ra")
                while True:
                    time.sleep(QUIET_S)
                    frames = page.evaluate("window.frames_drawn")
                    shown = [t for screen, t in frames if screen == "640x480"]
                    if shown and frames[-1][1] < page.evaluate("performance.now()") - QUIET_S * 1000:
                        break
                times[letter].append(shown[-1] - shown[0])
                page.type("  ")  # the report, then back to the menus
    return {letter: min(values) for letter, values in times.items()}


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(here, "build-web"))
    parser.add_argument("--native", default=os.path.join(here, "build", "tests", "web",
                                                         "vortalis-pictures"))
    args = parser.parse_args()

    native = plain_times([args.native])
    wasm = plain_times(node() + [os.path.join(args.web, "tools", "vortalis-pictures.js")])
    browser = page_times(args.web)
    print(f"640 x 480, standard colours, fastest of {RUNS}:")
    print("formula  native plain  WebAssembly plain (node)  the page in Chromium")
    for letter in LETTERS:
        print(f"{letter:8} {native[letter]:9.1f} ms  {wasm[letter]:9.1f} ms ({wasm[letter] / native[letter]:.2f} x)"
              f"       {browser[letter]:9.1f} ms ({browser[letter] / native[letter]:.2f} x)")

    print("load size:")
    total, total_gzip = 0, 0
    for name in ("index.html", "vortalis.js", "vortalis.wasm"):
        with open(os.path.join(args.web, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total, total_gzip = total + len(data), total_gzip + packed
        print(f"  {name:14} {len(data) / 1024:7.1f} KiB, {packed / 1024:6.1f} KiB gzipped")
    print(f"  {'all':14} {total / 1024:7.1f} KiB, {total_gzip / 1024:6.1f} KiB gzipped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
