#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web page in headless Chromium, typed into as a user would, served
cross-origin isolated (the threaded build, on every core) or, with
--plain, as a plain static host serves it (the one-thread build, which
must say so in its line below the screen): the page
loads and shows the intro; keys through the menus give the picture of
formula a at 640 x 480, whose every pixel must equal the desktop window's
(web-reference writes it, from the headless machine and the desktop
front-end's own drawing), the threaded page with the engine's workers
running beside the program; a box dragged with the mouse must give the
desktop's picture of its window, and so must a second box let go beside
the canvas (the page sees the button let go wherever that is, as the
window does); TAB must then bring a download named newton01.gif with the
bytes the desktop program saves of it; and ESC at the menu must end the
program, which the page must say. The page's address must by then hold the
second box's place, and the page opened again at that address must draw
that picture once the mode is chosen. No request of the page may fail (its
icon among them). Each 2 x 2 block of
the canvas must be one screen pixel (the window is sized for a factor of
2), and the page must throw nothing. Nothing leaves 127.0.0.1.

    page_test.py --page BUILD-WEB --reference WEB-REFERENCE [--plain]
"""

import argparse
import base64
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser, Failure  # noqa: E402
from serve import Server  # noqa: E402

SKIPPED = 77
KEYS_TO_THE_PICTURE = " baaa\r\r\r\ra"  # as web-reference types them
# How often, and how long each time, the box's first move waits for its band.
BAND_TRIES, BAND_WAIT_S = 20, 1.0
TEST_LIMIT_S = 300
REFERENCE_LIMIT_S = 120
POLL_S = 0.25

# The screen as the canvas shows it, one pixel per screen pixel (the top
# left of its block), with the blocks that are not of one colour counted.
READ_SCREEN = """(() => {
  const canvas = document.getElementById('screen');
  if (!canvas) return null;
  const [width, height] = (canvas.dataset.screen || '0x0').split('x').map(Number);
  if (!width) return null;
  const fx = canvas.width / width, fy = canvas.height / height;
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = new Uint8Array(width * height * 3);
  let mixed = 0;
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const corner = ((y * fy) * canvas.width + x * fx) * 4;
      for (let by = 0; by < fy; ++by)
        for (let bx = 0; bx < fx; ++bx) {
          const at = ((y * fy + by) * canvas.width + x * fx + bx) * 4;
          if (data[at] !== data[corner] || data[at + 1] !== data[corner + 1] ||
              data[at + 2] !== data[corner + 2]) { ++mixed; by = fy; break; }
        }
      rgb.set(data.subarray(corner, corner + 3), (y * width + x) * 3);
    }
  let text = '';
  for (let i = 0; i < rgb.length; i += 0x8000)
    text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return {width, height, fx, fy, mixed, rgb: btoa(text)};
})()"""


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, top, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and top == b"255"
    return int(width), int(height), pixels


def wait_for(browser, page, what, condition):
    while True:
        browser.watchdog.check(f"waiting for {what}")
        problems = page.problems()
        if problems:
            raise Failure(f"the page failed while waiting for {what}: {problems}")
        result = condition()
        if result:
            return result
        time.sleep(POLL_S)


def differing(screen, rgb):
    return sum(1 for i in range(0, len(rgb), 3) if screen[i:i + 3] != rgb[i:i + 3])


# The page point over the middle of screen pixel (x, y) of a screen `width`
# pixels wide, as the canvas lies in the page.
WHERE_ON_THE_PAGE = """
(function(x, y, width) {
  const box = document.getElementById('screen').getBoundingClientRect();
  const scale = box.width / width;
  return [box.left + (x + 0.5) * scale, box.top + (y + 0.5) * scale];
})"""


# A point of the page beside the canvas, level with the middle of its top
# row of pixels (of a screen `width` pixels wide), halfway to the page's
# left edge.
BESIDE_THE_TOP_ROW = "beside the top row"
WHERE_BESIDE = """
(function(width) {
  const box = document.getElementById('screen').getBoundingClientRect();
  return box.left >= 4 ? [box.left / 2, box.top + 0.5 * box.width / width] : null;
})"""


def drag(page, width, start, moves, band_shown):
    """Presses the left button over pixel `start`, moves through `moves`
    holding it (pixels, or BESIDE_THE_TOP_ROW), and lets go over the last. A
    press that comes while the program still plays the picture's tune is
    not for the picture, so the first move is made again until the box's
    band shows."""
    def point(where):
        if where == BESIDE_THE_TOP_ROW:
            found = page.evaluate(f"{WHERE_BESIDE}({width})")
            if not found:
                raise Failure("the canvas leaves no room beside it")
            return found
        return page.evaluate(f"{WHERE_ON_THE_PAGE}({where[0]}, {where[1]}, {width})")

    def mouse(kind, pixel, **buttons):
        x, y = point(pixel)
        page.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, **buttons)

    held = dict(button="left", buttons=1)
    for _ in range(BAND_TRIES):
        mouse("mouseMoved", start)
        mouse("mousePressed", start, clickCount=1, **held)
        mouse("mouseMoved", moves[0], **held)
        until = time.monotonic() + BAND_WAIT_S
        while time.monotonic() < until and not band_shown():
            time.sleep(0.05)
        if band_shown():
            break
        mouse("mouseReleased", moves[0], button="left", buttons=0, clickCount=1)
    else:
        raise Failure("no box's band ever showed while the mouse was dragged")
    for pixel in moves[1:]:
        mouse("mouseMoved", pixel, **held)
    mouse("mouseReleased", moves[-1], button="left", buttons=0, clickCount=1)


# Which build the page loaded, and what its line below the screen says.
WHICH_BUILD = """(() => ({
  isolated: self.crossOriginIsolated,
  script: [...document.scripts].map(s => s.src.split('/').pop()).filter(Boolean).join(' '),
  line: (() => {
    const line = document.getElementById('one-thread');
    return getComputedStyle(line).display === 'none' ? '' : line.textContent;
  })(),
}))()"""
ONE_THREAD_LINE = "This page is not cross-origin isolated, so VORTALIS computes on one thread here."


def check_build(page, isolated):
    """The page runs the build that its server allows, and says so where it
    is the one-thread build."""
    found = page.evaluate(WHICH_BUILD)
    script = "vortalis-threads.js" if isolated else "vortalis.js"
    line = "" if isolated else ONE_THREAD_LINE
    if found["isolated"] != isolated or found["script"] != script or found["line"] != line:
        raise Failure(f"served {'isolated' if isolated else 'plain'}, the page is "
                      f"{'' if found['isolated'] else 'not '}isolated, loaded {found['script']} "
                      f"and its line says {found['line']!r}; expected {script} and {line!r}")


def check_workers(page):
    """The threaded page runs the engine's workers beside the program's
    thread (emscripten's runtime keeps the workers that run threads in
    PThread.runningWorkers)."""
    running = page.evaluate("Module.PThread.runningWorkers.length")
    if running < 2:
        raise Failure(f"the threaded page runs {running} threads, not the program's and the "
                      "engine's workers")


def test_name(isolated):
    return "web_page" if isolated else "web_page_plain"


def run(page_folder, reference_tool, isolated):
    with tempfile.TemporaryDirectory(prefix="vortalis-web-") as work:
        reference = os.path.join(work, "reference")
        downloads = os.path.join(work, "downloads")
        os.mkdir(reference)
        os.mkdir(downloads)
        try:
            subprocess.run([reference_tool, reference], check=True, timeout=REFERENCE_LIMIT_S)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as problem:
            raise Failure(f"the desktop's reference: {problem}") from None
        width, height, picture = read_ppm(os.path.join(reference, "picture.ppm"))
        _, _, zoomed = read_ppm(os.path.join(reference, "zoomed.ppm"))
        _, _, cornered = read_ppm(os.path.join(reference, "cornered.ppm"))
        with open(os.path.join(reference, "newton01.gif"), "rb") as f:
            saved = f.read()

        with Browser(test_name(isolated), TEST_LIMIT_S, downloads=downloads) as browser, \
                Server(page_folder, isolated) as server:
            page = browser.open_page()
            page.command("Network.enable")
            # A viewport in which 640 x 480 is enlarged twice, then scaled a
            # little, with bars left and right of it.
            page.command("Emulation.setDeviceMetricsOverride", width=1400, height=1000,
                         deviceScaleFactor=1, mobile=False)
            page.navigate(server.url("index.html"))
            wait_for(browser, page, "the intro (320 x 200)",
                     lambda: page.evaluate("document.getElementById('screen')?.dataset.screen")
                     == "320x200")
            check_build(page, isolated)
            page.type(KEYS_TO_THE_PICTURE)

            last = {}

            def await_picture(what, expected):
                def shown():
                    screen = page.evaluate(READ_SCREEN)
                    if not screen or (screen["width"], screen["height"]) != (width, height):
                        return False
                    last.update(screen)
                    return base64.b64decode(screen["rgb"]) == expected

                try:
                    wait_for(browser, page, what, shown)
                except Failure as failure:
                    if last:
                        failure.args = (f"{failure.args[0]}; the canvas showed {last['width']} x "
                                        f"{last['height']} with "
                                        f"{differing(base64.b64decode(last['rgb']), expected)}"
                                        " pixels unlike the desktop's",)
                    raise

            await_picture("the picture of formula a at 640 x 480", picture)
            # The address takes each place once the picture's tune is over.
            wait_for(browser, page, "the picture's place in the page's address",
                     lambda: "&window=" in page.evaluate("location.search"))
            first_address = page.evaluate("location.search")
            if isolated:
                check_workers(page)
            if (last["fx"], last["fy"]) != (2, 2) or last["mixed"]:
                raise Failure(f"the canvas enlarges by {last['fx']} x {last['fy']}, not 2 x 2, "
                              f"or has {last['mixed']} blocks of more than one colour")

            # The box of web-reference, dragged with the mouse over the canvas.
            drag(page, width, (100, 120), [(180, 160), (260, 200)],
                 lambda: base64.b64decode(page.evaluate(READ_SCREEN)["rgb"]) != picture)
            await_picture("the picture of the box dragged over it", zoomed)
            wait_for(browser, page, "the box's place in the page's address",
                     lambda: page.evaluate("location.search") != first_address)
            boxed_address = page.evaluate("location.search")
            # A second box, let go beside the canvas, where the pointer is off
            # the screen and nearest to its top left pixel: the release ends
            # the box there, the band goes and the box's window is drawn.
            drag(page, width, (100, 120), [(50, 60), BESIDE_THE_TOP_ROW],
                 lambda: base64.b64decode(page.evaluate(READ_SCREEN)["rgb"]) != zoomed)
            await_picture("the picture of the box let go beside the canvas", cornered)
            wait_for(browser, page, "the second box's place in the page's address",
                     lambda: page.evaluate("location.search") != boxed_address)
            address = page.evaluate("location.search")
            if "formula=a&" not in address:
                raise Failure(f"the page's address {address!r} does not hold the formula")
            page.type("\t")

            def downloaded():
                page.evaluate("0")  # lets the browser's events in
                for event in browser.connection.take_events("Browser.downloadWillBegin"):
                    name = event["params"]["suggestedFilename"]
                    if name != "newton01.gif":
                        raise Failure(f"the download is named {name}, not newton01.gif")
                return any(e["params"]["state"] == "completed"
                           for e in browser.connection.take_events("Browser.downloadProgress"))

            wait_for(browser, page, "the download of newton01.gif", downloaded)
            with open(os.path.join(downloads, "newton01.gif"), "rb") as f:
                got = f.read()
            if got != saved:
                raise Failure(f"newton01.gif from the page ({len(got)} bytes) differs from the "
                              f"desktop's ({len(saved)} bytes)")
            # A key after the save's tune, one to take the report away, and
            # ESC at the mode menu ends the program (the power switch, an
            # exception caught where the program runs): the page says so.
            page.type("  \x1b")
            wait_for(browser, page, "the page's note that the program has ended",
                     lambda: page.evaluate("document.body.classList.contains('ended')"))

            # The address kept, opened again: past the intro, the mode, and
            # the place's picture without the menus.
            page.navigate(server.url("index.html" + address))
            wait_for(browser, page, "the intro of the page opened at its address",
                     lambda: page.evaluate("document.getElementById('screen')?.dataset.screen")
                     == "320x200")
            page.type(" b")
            await_picture(f"the picture that the address holds ({address})", cornered)
            failed = [e["params"]["response"]["url"]
                      for e in browser.connection.take_events("Network.responseReceived")
                      if e["params"]["response"]["status"] >= 400]
            failed += [e["params"].get("errorText", "?")
                       for e in browser.connection.take_events("Network.loadingFailed")
                       if not e["params"].get("canceled")]
            if failed:
                raise Failure(f"requests of the page failed: {failed}")
            problems = page.problems()
            if problems:
                raise Failure(f"the page reported problems: {problems}")
    print(f"{test_name(isolated)}: the picture, the boxes dragged over it (one let go beside "
          "the canvas) and newton01.gif are the desktop's, the page has ended, and its "
          "address opened again draws the last box's picture")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--plain", action="store_true",
                        help="served without the cross-origin isolation headers")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.page, "vortalis.wasm")):
        print(f"no web page in {args.page}: scripts/web builds it")
        return SKIPPED
    try:
        run(args.page, args.reference, not args.plain)
    except Failure as failure:
        print(f"{test_name(not args.plain)} FAILED: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
