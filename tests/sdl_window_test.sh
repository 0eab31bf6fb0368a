#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window, under a virtual X display, driven as a user would drive
# it: keys typed through X reach the program, ESC in the mode menu ends it
# with status 0 and its farewell on standard output; a second run is ended
# the way closing the window ends it (SDL turns SIGTERM into the same quit
# event) in the parameter screen, whose typed text is then printed; a third
# goes on to a picture, whose window title window managers show
# (_NET_WM_NAME, in UTF-8) tells the formula, magnification and numbers.
# Usage: sdl_window_test.sh PATH_TO_VORTALIS
set -eu
vortalis=$1

for tool in xvfb-run xdotool xwd xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

if [ -z "${VORTALIS_INSIDE_XVFB:-}" ]; then
  export VORTALIS_INSIDE_XVFB=1
  # Each run starts its search for a free display number elsewhere, so that
  # tests started together do not race for the same one.
  exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Waits up to 60 s for process $1 to end; leaves its status in $status.
wait_for_end() {
  for _ in $(seq 600); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1"
    fail "vortalis did not end"
  fi
  status=0
  wait "$1" || status=$?
}

# The window's id once it shows (up to 30 s), or the test ends failed.
window_of() {
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --class '^io\.github\.vortalis\.Vortalis$' 2>/dev/null | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  echo "FAIL: no window appeared" >&2
  cat err*.txt >&2
  exit 1
}

# ---- 1: through the intro to the mode menu, and out with ESC ---------------
"$vortalis" >out1.txt 2>err1.txt &
pid=$!
window=$(window_of)
xdotool windowfocus --sync "$window"
xdotool key space
xdotool key Escape
wait_for_end "$pid"
[ "$status" -eq 0 ] || fail "ESC in the mode menu: status $status"
grep -q "^Thank you for using this program\.$" out1.txt || fail "no farewell on standard output: $(cat out1.txt)"
grep -q '"vortalis g"' out1.txt || fail "farewell cut short: $(cat out1.txt)"

# ---- 2: typed text reaches the parameter screen; closing ends the run ------
# Colour of window pixel ($2, $3) as RRGGBB, from an xwd dump $1 of 32-bit
# pixels (XWD header fields are big-endian; the pixels are B, G, R, pad).
be32() { od -An -tu1 -j"$2" -N4 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 }'; }
pixel() {
  offset=$(( $(be32 "$1" 0) + $(be32 "$1" 76) * 12 + $3 * $(be32 "$1" 48) + $2 * 4 ))
  od -An -tx1 -j"$offset" -N3 "$1" | awk '{ print $3 $2 $1 }'
}

"$vortalis" >out2.txt 2>err2.txt &
pid=$!
window=$(window_of)
xdotool windowfocus --sync "$window"
xdotool key space          # leaves the intro
xdotool key a              # mode 13h
xdotool key a a a          # formula a, standard colours, no inversion
xdotool type --delay 50 -- "-1.25"
# The keys wait in the keyboard queue until the menus take them. The
# parameter screen is up once the cell at column 60, row 9 shows its cyan
# background (the window is 4:3, so cells are width/80 by height/25).
width=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
x=$(( (59 * 8 + 4) * width / 640 ))
y=$(( (8 * 16 + 8) * height / 400 ))
colour=none
for _ in $(seq 120); do
  sleep 0.5
  xwd -silent -id "$window" -out shot.xwd 2>/dev/null || continue
  colour=$(pixel shot.xwd "$x" "$y")
  [ "$colour" = 00aaaa ] && break
done
[ "$colour" = 00aaaa ] || fail "the parameter screen did not show (pixel $x,$y is $colour)"
sleep 0.5                  # the queued keys are typed into the field at once
kill -TERM "$pid"
wait_for_end "$pid"
[ "$status" -eq 0 ] || fail "closing the window: status $status"
grep -q "xcorner ==> -1.25" out2.txt || fail "the typed value is not on the last screen: $(cat out2.txt)"

# ---- 3: the title of a picture -------------------------------------------------
"$vortalis" >out3.txt 2>err3.txt &
pid=$!
window=$(window_of)
xdotool windowfocus --sync "$window"
xdotool key space a a a a Return Return Return Return a  # formula a at 320 x 200
expected='_NET_WM_NAME(UTF8_STRING) = "VORTALIS — formula a, ×1, doubles"'
expected=$(printf '%b' "$expected")
title=none
for _ in $(seq 120); do
  title=$(xprop -id "$window" _NET_WM_NAME)
  [ "$title" = "$expected" ] && break
  sleep 0.5
done
[ "$title" = "$expected" ] || fail "the picture's title is $title"
kill -TERM "$pid"
wait_for_end "$pid"

[ "$failed" -eq 0 ] || cat err*.txt
exit "$failed"
