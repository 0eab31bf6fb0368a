#!/usr/bin/env python3
"""Every formula's picture of its default window at 640 x 480, by the plain
procedure, computed in WebAssembly (vortalis-pictures.js under node, with
the browser build's C library; each --web build in turn, the one-thread and
the threaded) and here (vortalis-pictures), compared pixel for pixel. Without the inversion mapping a pixel is IEEE arithmetic alone
and must come out the same. With it, the start points go through the C
library's acos, cos and sin, which the two libraries may round differently
in the last place: those counts are printed, and the test holds them to the
counts that the README states, so that a change in either library shows.

    compare_pictures.py --native VORTALIS-PICTURES --web VORTALIS-PICTURES.JS [--web ...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
LETTERS = "abcdefghijklmnopqrstuvwx"
RUN_LIMIT_S = 400

# Pixels of each inverted picture that differ between the two C libraries,
# as the README gives them; formulas not listed have none.
INVERTED_DIFFERENCES = {"b": 11, "e": 1, "g": 2, "v": 3}


def node():
    found = shutil.which("node") or shutil.which("nodejs")
    if not found:
        raise SystemExit("node is not installed (emscripten brings it)")
    # Older emscripten output loads its .wasm with fetch where node has one,
    # which cannot read a file path.
    return [found, "--no-experimental-fetch"]


def differences(native, web, failures, build):
    """The pixels of each inverted picture in `web` that differ from those
    in `native`, by formula; a direct picture that differs is a failure."""
    counts = {}
    for letter in LETTERS:
        for kind in ("direct", "inverted"):
            with open(os.path.join(native, f"{letter}-{kind}.raw"), "rb") as f:
                here = f.read()
            with open(os.path.join(web, f"{letter}-{kind}.raw"), "rb") as f:
                there = f.read()
            if len(here) != len(there):
                failures.append(f"{build}, {letter} {kind}: {len(there)} pixels, not {len(here)}")
                continue
            differing = sum(1 for a, b in zip(here, there) if a != b)
            if kind == "inverted":
                counts[letter] = differing
            elif differing:
                failures.append(f"{build}, {letter} without inversion: {differing} pixels differ")
        expected = INVERTED_DIFFERENCES.get(letter, 0)
        if counts.get(letter, expected) != expected:
            failures.append(f"{build}, {letter} inverted: {counts[letter]} pixels differ, "
                            f"not {expected}")
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--web", required=True, action="append")
    args = parser.parse_args()
    for build in args.web:
        if not os.path.exists(build):
            print(f"no {build}: scripts/web builds it")
            return SKIPPED
    with tempfile.TemporaryDirectory(prefix="vortalis-pictures-") as work:
        native = os.path.join(work, "native")
        webs = [os.path.join(work, f"web{i}") for i in range(len(args.web))]
        for folder in [native] + webs:
            os.mkdir(folder)
        runs = [subprocess.Popen([args.native, native])]
        runs += [subprocess.Popen(node() + [build, folder]) for build, folder in zip(args.web, webs)]
        for run in runs:
            try:
                status = run.wait(timeout=RUN_LIMIT_S)
            except subprocess.TimeoutExpired:
                for r in runs:
                    r.kill()
                print(f"web_pictures FAILED: {run.args[-2]} took more than {RUN_LIMIT_S} s")
                return 1
            if status != 0:
                print(f"web_pictures FAILED: {' '.join(run.args)} ended with status {status}")
                return 1
        failures = []
        names = [os.path.basename(build) for build in args.web]
        counts = [differences(native, web, failures, name) for web, name in zip(webs, names)]
        print("inverted pixels that differ, by formula:")
        print("formula  " + "  ".join(names))
        for letter in LETTERS:
            print(f"{letter:8} " + "  ".join(f"{c.get(letter)!s:>{len(n)}}"
                                           for c, n in zip(counts, names)))
        if failures:
            print("web_pictures FAILED: " + "; ".join(failures))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
