#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the tree names its licence in its first lines: the
# C++, the CMake, the scripts, the page's HTML and JavaScript, the manual
# pages. In a git checkout the tree is what git tracks or would add; in an
# unpacked source tree, every file but those of the build directories.
# Usage: licence_lines.sh SOURCE_DIR
set -eu
cd "$1"
tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard | sed 's|^|./|'
  else
    find . \( -path './build*' -o -path './.git' \) -prune -o -type f -print
  fi
}
missing=$(tree_files | grep -E '\.(cpp|h|cmake|sh|py|js|html|1|1\.in)$|/CMakeLists\.txt$|^\./(scripts|\.ci)/' |
  while read -r file; do
    [ -f "$file" ] || continue
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
  done)
if [ -n "$missing" ]; then
  echo "no SPDX-License-Identifier line in the first three lines of:"
  echo "$missing"
  exit 1
fi
