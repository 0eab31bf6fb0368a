#!/usr/bin/env python3
"""Every formula's picture of its default window at 640 x 480, by the plain
procedure, computed in WebAssembly (vortalis-pictures.js under node, with
the browser build's C library) and here (vortalis-pictures), compared pixel
for pixel. Without the inversion mapping a pixel is IEEE arithmetic alone
and must come out the same. With it, the start points go through the C
library's acos, cos and sin, which the two libraries may round differently
in the last place: those counts are printed, and the test holds them to the
counts that the README states, so that a change in either library shows.
Deep pictures in the wider types, whose products are Dekker's in
WebAssembly and fused here and whose inversion needs no C library, must
come out the same with and without it.

    compare_pictures.py --native VORTALIS-PICTURES --web VORTALIS-PICTURES.JS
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--web", required=True)
    args = parser.parse_args()
    if not os.path.exists(args.web):
        print(f"no {args.web}: scripts/web builds it")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="vortalis-pictures-") as work:
        native, web = os.path.join(work, "native"), os.path.join(work, "web")
        os.mkdir(native)
        os.mkdir(web)
        runs = [subprocess.Popen([args.native, native]), subprocess.Popen(node() + [args.web, web])]
        for run in runs:
            try:
                status = run.wait(timeout=RUN_LIMIT_S)
            except subprocess.TimeoutExpired:
                for r in runs:
                    r.kill()
                print(f"web_pictures FAILED: {run.args[0]} took more than {RUN_LIMIT_S} s")
                return 1
            if status != 0:
                print(f"web_pictures FAILED: {' '.join(run.args)} ended with status {status}")
                return 1
        failures = []
        print("formula  inverted pixels that differ")
        for letter in LETTERS:
            counts = {}
            for kind in ("direct", "inverted"):
                with open(os.path.join(native, f"{letter}-{kind}.raw"), "rb") as f:
                    here = f.read()
                with open(os.path.join(web, f"{letter}-{kind}.raw"), "rb") as f:
                    there = f.read()
                if len(here) != len(there):
                    failures.append(f"{letter} {kind}: {len(there)} pixels, not {len(here)}")
                    continue
                counts[kind] = sum(1 for a, b in zip(here, there) if a != b)
            print(f"{letter}        {counts.get('inverted')}")
            if counts.get("direct"):
                failures.append(f"{letter} without inversion: {counts['direct']} pixels differ")
            expected = INVERTED_DIFFERENCES.get(letter, 0)
            if counts.get("inverted", expected) != expected:
                failures.append(f"{letter} inverted: {counts['inverted']} pixels differ, "
                                f"not {expected}")
        for name in sorted(os.listdir(native)):
            if not name.startswith("deep-"):
                continue
            with open(os.path.join(native, name), "rb") as f:
                here = f.read()
            with open(os.path.join(web, name), "rb") as f:
                there = f.read()
            differ = sum(1 for a, b in zip(here, there) if a != b) + abs(len(here) - len(there))
            print(f"{name[:-4]}: {differ} pixels differ")
            if differ:
                failures.append(f"{name[:-4]}: {differ} pixels differ")
        if failures:
            print("web_pictures FAILED: " + "; ".join(failures))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
