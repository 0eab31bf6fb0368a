#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks the installed desktop
# files as a distribution would: the desktop entry, the AppStream metainfo,
# the icons (present, PNG, of their nominal size) and the manual pages.
# Usage: check-install.sh BUILD_DIR APP_ID "ICON SIZES"
set -eu
build=$1
app_id=$2
sizes=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# The default component is everything; naming it keeps install_manifest.txt,
# the record of a real `cmake --install`, as it is.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

[ -x "$prefix/bin/vortalis" ] || fail "bin/vortalis is not installed"

desktop="$prefix/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"

metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"

# Bytes 16 to 23 of a PNG are the width and height in its IHDR chunk.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for size in $sizes; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  if [ ! -f "$icon" ]; then
    fail "missing $icon"
  elif [ "$(od -An -c -j1 -N3 "$icon" | tr -d ' ')" != "PNG" ]; then
    fail "$icon is not a PNG"
  elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
    fail "$icon is $(png_size "$icon"), not ${size}x${size}"
  fi
done

for page in vortalis vortalis-render; do
  manual="$prefix/share/man/man1/$page.1.gz"
  if [ ! -f "$manual" ]; then
    fail "missing $manual"
    continue
  fi
  # groff's warnings (bad macros, unknown escapes) fail the check too.
  warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null) || fail "man -l $manual"
  [ -z "$warnings" ] || fail "man -l $manual warns: $warnings"
  MANWIDTH=80 man -l "$manual" 2>/dev/null | grep -q "^EXAMPLES" || fail "$page's manual page has no EXAMPLES"
done

exit "$failed"
