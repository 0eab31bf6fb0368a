#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A film of 4 parts made by GNU parallel as docs/cluster.md gives the
# command, with this machine as its one host in two slots, joined and
# compared frame for frame with the whole film (at --crf 0, where the
# coding loses nothing).
# Usage: parallel_film_test.sh VORTALIS-RENDER FILMCOMPARE SOURCE-DIR
set -euo pipefail
render=$(realpath "$1") compare=$(realpath "$2")
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
film=(--formula a --zoom-to -0.7945 0.0016 -0.00045 0.0012 --frames 24 --size 64x48 --crf 0)
seq 0 3 | timeout 120 parallel --will-cite --sshlogin 2/: --workdir "$scratch" \
  "$render" "${film[@]}" --threads 1 -q --part {}/4 -o zoom.mp4
"$render" --join zoom.part-*-of-4.mp4 -o zoom.mp4
"$render" "${film[@]}" -q -o whole.mp4
"$compare" zoom.mp4 whole.mp4
