#!/usr/bin/env python3
"""Every formula's picture of its default window at 640 x 480, drawn as the
program draws it, computed in WebAssembly (vortalis-pictures.js under node,
on WebAssembly's SIMD lanes, with the browser build's C library) and here
(vortalis-pictures, on this CPU's lanes), compared pixel for pixel. The
WebAssembly run must say that it used the SIMD lanes. Without the
inversion mapping a pixel is IEEE arithmetic alone and must come out the
same. With it, the start points go through the C library's acos, cos and
sin, which the two libraries may round differently in the last place: those
counts are printed, and the test holds them to the counts that the README
states, so that a change in either library shows.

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

# The lanes that the WebAssembly build must compute on.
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
        runs = [subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
                for command in ([args.native, native], node() + [args.web, web])]
        lanes = []
        for run in runs:
            try:
                out, _ = run.communicate(timeout=RUN_LIMIT_S)
            except subprocess.TimeoutExpired:
                for r in runs:
                    r.kill()
                print(f"web_pictures FAILED: {run.args[0]} took more than {RUN_LIMIT_S} s")
                return 1
            if run.returncode != 0:
                print(f"web_pictures FAILED: {' '.join(run.args)} ended with status "
                      f"{run.returncode}")
                return 1
            said = [line for line in out.splitlines() if line.startswith("lanes: ")]
            lanes.append(said[0][len("lanes: "):] if said else "")
        print(f"lanes: {lanes[0]} here, {lanes[1]} in WebAssembly")
        failures = []
        if lanes[1] != WEB_LANES:
            failures.append(f"WebAssembly computed on the {lanes[1] or 'unnamed'} lanes, "
                            f"not {WEB_LANES}")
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
        if failures:
            print("web_pictures FAILED: " + "; ".join(failures))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
