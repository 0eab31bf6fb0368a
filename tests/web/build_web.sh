#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings the browser build in $1 up to date, so that the web tests never
# see a page older than the tree; exits 77 (skipped) when there is none.
set -euo pipefail
if [ ! -f "$1/CMakeCache.txt" ]; then
  echo "no browser build in $1: scripts/web makes one" >&2
  exit 77
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
exec cmake --build "$1" -j"$jobs"
