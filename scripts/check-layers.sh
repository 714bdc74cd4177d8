#!/bin/sh
# Keeps the layers honest: fails, naming the file and the line, when a quoted include names no file
# of the tree, when a file includes (directly or through the headers it includes) a folder its
# layer may not reach, when a folder with sources has no rule, or when SDL or termios leave their host.
# usage: check-layers.sh [SOURCE_DIR]
set -eu
cd "${1:-$(dirname "$0")/..}"

# The folders FILE's layer may include, as one extended regular expression over paths; empty when
# no rule places the file. A layer reaches only what it links, bottom to top.
allowed() {
  product='platform|hosts|runtime|scroller|pager|driver|aids|programs'
  case "$1" in
    platform/*) echo '^platform/' ;;
    hosts/core/*) echo '^(platform|hosts/core)/' ;;
    # The window's module links none of the PC's code, only what its headers define inline.
    hosts/terminal/* | hosts/window/* | hosts/web/*)
      host=$(echo "$1" | cut -d/ -f2)
      echo "^(platform|hosts/core|hosts/$host)/" ;;
    hosts/headless/*) echo '^(platform|hosts/core|hosts/headless)/' ;;
    hosts/aids/*) echo '^(platform|hosts/aids)/' ;;
    runtime/*) echo '^(platform|runtime)/' ;;
    scroller/*) echo '^(platform|runtime|scroller)/' ;;
    pager/*) echo '^(platform|runtime|pager)/' ;;
    driver/*) echo '^(platform|runtime|scroller|pager|driver)/' ;;
    # The aids read the program's state and type keys through the host wrapper below them.
    aids/*) echo '^(platform|hosts/aids|runtime|scroller|pager|driver|aids)/' ;;
    programs/*) echo "^($product)/" ;;
    tools/*) echo '^(runtime|tools)/' ;;
    tests/*) echo "^($product|tests)/" ;;
    bench/*) echo "^($product|bench)/" ;;
    *) echo '' ;;
  esac
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The tree's sources, without build folders (any folder holding a CMakeCache.txt) or git's own.
builds=$(find . -name CMakeCache.txt -not -path './.git/*' | sed 's|^\./||; s|/CMakeCache.txt$||')
sources=$(find . -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sed 's|^\./||' |
  awk -v builds="$builds" 'BEGIN { split(builds, build, "\n") }
    { for (b in build) if (index($0, build[b] "/") == 1) next; print }' | sort)

# Every quoted include, "FROM LINE TARGET INCLUDE" a line: TARGET is where it resolves, beside
# FROM or for a test on the tests' include path (tests/), and "-" when it names no file of the tree.
# shellcheck disable=SC2086
awk '
  function normal(path,   n, part, out, i, k) {
    n = split(path, part, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (part[i] == "." || part[i] == "") continue
      if (part[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
      out[++k] = part[i] }
    path = ""; for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path }
  function exists(path,   line) { if ((getline line < path) >= 0) { close(path); return 1 } return 0 }
  /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
    target = normal(dir "/" inc)
    if (!exists(target) && FILENAME ~ /^tests\//) target = normal("tests/" inc)
    if (!exists(target)) target = "-"
    print FILENAME, FNR, target, inc }' $sources > "$scratch/edges"

for file in $sources; do
  echo "$file $(allowed "$file")"
done > "$scratch/rules"

# Each file's layer against everything it reaches, following the includes of what it includes.
awk -v edges="$scratch/edges" '
  BEGIN { while ((getline < edges) > 0) { n[$1]++; line[$1, n[$1]] = $2; to[$1, n[$1]] = $3; inc[$1, n[$1]] = $4 } }
  {
    file = $1; rule = $2; dir = file; sub(/\/[^\/]*$/, "", dir)
    if (rule == "") { print file ": no layer rule covers " dir "/ (add one to scripts/check-layers.sh)"; next }
    split("", seen); todo[1] = file; count = 1; seen[file] = 1
    while (count > 0) {
      f = todo[count--]
      for (i = 1; i <= n[f]; i++) {
        t = to[f, i]
        if (t == "-") {
          if (f == file) print f ":" line[f, i] ": includes \"" inc[f, i] "\", which names no file of the tree"
          continue }
        if (t !~ rule) print f ":" line[f, i] ": includes " t ", which " dir "/ may not reach (from " file ")"
        if (!(t in seen)) { seen[t] = 1; todo[++count] = t } } } }' "$scratch/rules" > "$scratch/report"

# SDL stays in the window host, termios in the terminal host (and their tests); the window
# benchmark's anchor is a plain SDL2 program of its own, apart from the reader.
# shellcheck disable=SC2086
{
  grep -En '#[[:space:]]*include[[:space:]]*[<"]SDL|\bSDL_[A-Za-z]' $sources |
    grep -Ev '^(hosts/window/|tests/window|bench/sdl_anchor\.c:)' | sed 's/$/  (SDL outside the window host)/' || true
  grep -En '#[[:space:]]*include[[:space:]]*<termios\.h>|\b(tcgetattr|tcsetattr|cfmakeraw)\b|struct termios' $sources |
    grep -Ev '^(hosts/terminal/|tests/terminal|tests/reliability)' | sed 's/$/  (termios outside the terminal host)/' || true
} >> "$scratch/report"

# No library lends its include directories: a header is named by its path, and the compiler then
# refuses what only another folder's include directory would place. Only the tests have a path
# of their own (tests/).
cmake_files=$(find . -path ./.git -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print | sed 's|^\./||' |
  awk -v builds="$builds" 'BEGIN { split(builds, build, "\n") }
    { for (b in build) if (index($0, build[b] "/") == 1) next; print }' | sort)
# shellcheck disable=SC2086
{
  grep -En 'target_include_directories\([^)]*\b(PUBLIC|INTERFACE)\b' $cmake_files |
    sed 's/$/  (an include directory lent to other targets: make it PRIVATE)/' || true
  grep -En '^[[:space:]]*include_directories\(' $cmake_files | grep -v '^tests/CMakeLists.txt:' |
    sed 's/$/  (an include directory for a whole folder: give the target a PRIVATE one)/' || true
} >> "$scratch/report"

if [ -s "$scratch/report" ]; then
  sort -u "$scratch/report" >&2
  echo "check-layers: the layers are broken (see above)" >&2
  exit 1
fi
echo "check-layers: every include is placed, and every layer reaches only what lies below it"
