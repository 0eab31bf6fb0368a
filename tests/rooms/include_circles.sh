#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# No file of the tree includes, through others, a file that includes it. A
# header and the source of its name are one file here (cli/record.h and
# cli/record.cpp are cli/record), so that a source that includes a header
# whose own source includes the first one's header is a circle too. An
# include is a "..." path from the top of the tree or, failing that, from
# the including file's folder; <...> ones are the system's. Each circle
# found is named, file by file. In a git checkout the tree is what git
# tracks or would add; in an unpacked source tree, every file but those of
# the build directories.
# Usage: include_circles.sh SOURCE_DIR
set -eu
cd "$1"
tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . \( -path './build*' -o -path './.git' \) -prune -o -type f -print | sed 's|^\./||'
  fi
}
# The edges, one line each: the including file, then the included one, both
# without their endings.
edges=$(tree_files | grep -E '\.(h|cpp)$' | while read -r file; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while read -r included; do
      if [ -f "$included" ]; then
        target=$included
      elif [ -f "$(dirname "$file")/$included" ]; then
        target=$(dirname "$file")/$included
      else
        continue
      fi
      echo "${file%.*} ${target%.*}"
    done
done | sort -u)
# A depth-first walk from every file: an include of a file that is still on
# the walk's path closes a circle, which is that part of the path.
circles=$(printf '%s\n' "$edges" | awk '
  NF == 2 && $1 != $2 { targets[$1] = targets[$1] " " $2; files[$1] = 1 }
  function walk(file, depth,    count, next_files, k) {
    state[file] = "on path"
    path[depth] = file
    count = split(targets[file], next_files, " ")
    for (k = 1; k <= count; ++k) {
      if (state[next_files[k]] == "on path") circle(next_files[k], depth)
      else if (state[next_files[k]] == "") walk(next_files[k], depth + 1)
    }
    state[file] = "done"
  }
  function circle(start, depth,    k, text) {
    for (k = depth; path[k] != start; --k) {}
    text = path[k]
    for (++k; k <= depth; ++k) text = text " -> " path[k]
    print text " -> " start
  }
  END { for (file in files) if (state[file] == "") walk(file, 0) }' | sort)
if [ -n "$circles" ]; then
  echo "files that include each other, through the .h or .cpp of each name:"
  echo "$circles"
  exit 1
fi
