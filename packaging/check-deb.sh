#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made and checked as a user meets it. cpack makes it
# from the build into a scratch directory; lintian finds no error or warning
# in it; `dpkg-deb -c` lists exactly the files of CONTENTS and the
# directories that hold them, all owned by root with Debian's permissions.
# Unpacked into a scratch root (`dpkg-deb -x`), its programs are stripped,
# carry no RPATH and run from there: both print their version and licence,
# vortalis-render writes a PNG, and the window program shows its intro on a
# virtual X display.
# Usage: check-deb.sh BUILD_DIR CPACK VERSION CONTENTS
# Exits 77 (skipped) where a tool is missing, except under CI.
set -eu
build=$1
cpack=$2
version=$3
contents=$4

for tool in dpkg-deb dpkg-shlibdeps lintian readelf Xvfb xdotool import; do
  command -v "$tool" >/dev/null && continue
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $tool is missing; scripts/setup installs it"
    exit 1
  fi
  echo "SKIP: $tool is not installed (scripts/setup installs it)"
  exit 77
done

scratch=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# ---- Made and linted ---------------------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.txt" 2>&1; then
  cat "$scratch/cpack.txt"
  echo "FAIL: cpack made no package"
  exit 1
fi
deb="$scratch/out/vortalis_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || {
  echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$scratch/out")"
  exit 1
}
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libc6*libsdl2*) ;;
  *) fail "Depends lacks the shared libraries' packages: '$depends'" ;;
esac

# Lintian warns on stderr that it runs as root (CI does); its tags are on
# standard output.
lintian --fail-on none "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian-err.txt" ||
  fail "lintian did not run: $(cat "$scratch/lintian-err.txt")"
if grep -q '^[EW]: ' "$scratch/lintian.txt"; then
  fail "lintian reports errors or warnings:"
  grep '^[EW]: ' "$scratch/lintian.txt"
fi

# ---- Exactly the intended files ----------------------------------------------
# A line of `dpkg-deb -c`: mode, owner/group, size, date, time, path.
dpkg-deb -c "$deb" >"$scratch/listing.txt"
awk '$2 != "root/root" { print "FAIL: " $6 " is owned by " $2 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" ||
     $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" ||
     $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print "FAIL: " $6 " has mode " $1 }
     $1 !~ /^[-d]/ { print "FAIL: " $6 " is neither a file nor a directory" }' \
  "$scratch/listing.txt" >"$scratch/modes.txt"
[ ! -s "$scratch/modes.txt" ] || {
  cat "$scratch/modes.txt"
  failed=1
}
grep -v '^#' "$contents" | sort >"$scratch/files-intended.txt"
awk '$1 !~ /^d/ { print $6 }' "$scratch/listing.txt" | sort >"$scratch/files.txt"
diff -u "$scratch/files-intended.txt" "$scratch/files.txt" >"$scratch/files.diff" || {
  fail "the package's files differ from $contents (-: missing, +: not listed):"
  cat "$scratch/files.diff"
}
# Every directory holds a listed file: no empty ones are packed.
awk -F/ '{ path = "."; for (i = 2; i < NF; ++i) { path = path "/" $i; print path "/" } }' \
  "$scratch/files-intended.txt" | sort -u >"$scratch/dirs-intended.txt"
awk '$1 ~ /^d/ { print $6 }' "$scratch/listing.txt" | sort >"$scratch/dirs.txt"
diff -u "$scratch/dirs-intended.txt" "$scratch/dirs.txt" >"$scratch/dirs.diff" || {
  fail "the package's directories are not those of the files in $contents:"
  cat "$scratch/dirs.diff"
}

# ---- Unpacked, run from there ------------------------------------------------
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
cd "$scratch"
for program in vortalis vortalis-render; do
  binary="$root/usr/bin/$program"
  readelf -S "$binary" | grep -q '\.symtab' && fail "$program is not stripped"
  readelf -d "$binary" | grep -qE 'RPATH|RUNPATH' && fail "$program carries an RPATH"
  "$binary" --version >version.txt || fail "$program --version: status $?"
  [ "$(head -n 1 version.txt)" = "$program $version" ] || fail "$program --version begins '$(head -n 1 version.txt)'"
  grep -q "GNU GPL version 3 or later" version.txt || fail "$program --version names no licence"
done

"$root/usr/bin/vortalis-render" --formula a --size 64x48 -o a.png || fail "vortalis-render: status $?"
if [ "$(od -An -tx1 -N8 a.png 2>/dev/null | tr -d ' ')" != 89504e470d0a1a0a ]; then
  fail "vortalis-render wrote no PNG"
fi

# The window program on an X server that picks its own display number and
# writes it to descriptor 3 once it accepts clients; the intro is up once
# the window shows its picture, many colours rather than one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  grep -q . display.txt && break
  sleep 0.1
done
DISPLAY=":$(cat display.txt)"
export DISPLAY
"$root/usr/bin/vortalis" >window-out.txt 2>window-err.txt &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^VORTALIS$' 2>/dev/null | head -n 1) || true
colours=0
if [ -n "$window" ]; then
  for _ in $(seq 120); do
    colours=$(import -window "$window" -format '%k' info: 2>/dev/null) || colours=0
    [ "$colours" -gt 16 ] && break
    sleep 0.5
  done
fi
[ "$colours" -gt 16 ] ||
  fail "vortalis showed no intro on $DISPLAY (window '$window', $colours colours); it said: $(cat window-err.txt)"
# SDL turns SIGTERM into the quit event that closing the window sends; a
# watchdog kills the program if that has not ended it within 30 s.
kill -TERM "$pid" 2>/dev/null || true
(sleep 30 && kill -KILL "$pid") >/dev/null 2>&1 &
watchdog=$!
status=0
wait "$pid" || status=$?
kill "$watchdog" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "vortalis ended with status $status (137: not within 30 s of SIGTERM)"
exit "$failed"
