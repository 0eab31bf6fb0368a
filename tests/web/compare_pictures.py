#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every formula's picture of its default window at 640 x 480, drawn as the
program draws it, computed in WebAssembly (vortalis-pictures.js under node,
on WebAssembly's SIMD lanes, with the browser build's C library; each --web
build in turn, the one-thread and the threaded) and here (vortalis-pictures,
on this CPU's lanes), compared pixel for pixel. Each WebAssembly run must
say that it used the SIMD lanes; the threads each run computed on are
printed. Without the inversion mapping a pixel is IEEE arithmetic alone and
must come out the same. With it, the start points go through the C
library's acos, cos and sin, which the two libraries may round differently
in the last place: those counts are printed, and the test holds them to the
counts that the README states, so that a change in either library shows.
Deep pictures in the wider types, whose products are Dekker's in
WebAssembly and fused here and whose inversion needs no C library, must
come out the same with and without it.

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

# The lanes that the WebAssembly builds must compute on.
WEB_LANES = "wasm"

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


def said(out, key):
    """What a run's line `key: ...` says, or "" without one."""
    lines = [line for line in out.splitlines() if line.startswith(key + ": ")]
    return lines[0][len(key) + 2:] if lines else ""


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


def deep_differences(native, web, failures, build):
    """Every deep picture in `web` against the one in `native`: any pixel
    that differs is a failure."""
    for name in sorted(os.listdir(native)):
        if not name.startswith("deep-"):
            continue
        with open(os.path.join(native, name), "rb") as f:
            here = f.read()
        with open(os.path.join(web, name), "rb") as f:
            there = f.read()
        differ = sum(1 for a, b in zip(here, there) if a != b) + abs(len(here) - len(there))
        print(f"{build}, {name[:-4]}: {differ} pixels differ")
        if differ:
            failures.append(f"{build}, {name[:-4]}: {differ} pixels differ")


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
        commands = [[args.native, native]]
        commands += [node() + [build, folder] for build, folder in zip(args.web, webs)]
        runs = [subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
                for command in commands]
        outs = []
        for run in runs:
            try:
                out, _ = run.communicate(timeout=RUN_LIMIT_S)
            except subprocess.TimeoutExpired:
                for r in runs:
                    r.kill()
                print(f"web_pictures FAILED: {run.args[-2]} took more than {RUN_LIMIT_S} s")
                return 1
            if run.returncode != 0:
                print(f"web_pictures FAILED: {' '.join(run.args)} ended with status "
                      f"{run.returncode}")
                return 1
            outs.append(out)
        names = ["here"] + [os.path.basename(build) for build in args.web]
        failures = []
        for name, out in zip(names, outs):
            lanes = said(out, "lanes")
            threads = said(out, "threads") or "?"
            print(f"{name}: the {lanes or 'unnamed'} lanes, on {threads} "
                  f"thread{'' if threads == '1' else 's'}")
            if name != "here" and lanes != WEB_LANES:
                failures.append(f"{name} computed on the {lanes or 'unnamed'} lanes, "
                                f"not {WEB_LANES}")
        counts = [differences(native, web, failures, name)
                  for web, name in zip(webs, names[1:])]
        print("inverted pixels that differ, by formula:")
        print("formula  " + "  ".join(names[1:]))
        for letter in LETTERS:
            print(f"{letter:8} " + "  ".join(f"{c.get(letter)!s:>{len(n)}}"
                                           for c, n in zip(counts, names[1:])))
        for web, name in zip(webs, names[1:]):
            deep_differences(native, web, failures, name)
        if failures:
            print("web_pictures FAILED: " + "; ".join(failures))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
