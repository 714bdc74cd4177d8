#!/bin/sh
# The terminal host's bytes, frame by frame, from this tree and from another revision, over the
# same headless runs: the title banner (16 s) and the farewell around 22 pager keys, in
# truecolor, in 256 colours, in half blocks on 24 rows and on a terminal of 100x30. Says which
# frames differ, if any: a change meant only to be faster leaves every byte as it was.
# usage: bench/terminal_streams.sh BUILD [REVISION]   (REVISION default: where this branch left
#   main; BUILD has bench/terminal_streams, from a configure with PELVAN37_BENCH=ON)
set -eu
build=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
rev=${2:-$(git -C "$here" merge-base HEAD main)}
work=$(mktemp -d /tmp/pelvan37-streams-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The other revision, built alone with this tool added (its own composer, encoder and program).
mkdir "$work/src" "$work/data"
git -C "$here" archive "$rev" | tar -x -C "$work/src"
cp "$here/bench/terminal_streams.cpp" "$work/src/bench/"
cat >> "$work/src/CMakeLists.txt" <<'CMAKE'
add_executable(terminal_streams bench/terminal_streams.cpp)
target_link_libraries(terminal_streams PRIVATE sim host_terminal)
pelvan37_seal(terminal_streams)
CMAKE
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVAN37_TESTS=OFF -DPELVAN37_BENCH=OFF \
  -DPELVAN37_WINDOW=OFF > "$work/configure.log"
cmake --build "$work/build" -j 6 --target terminal_streams > "$work/build.log"
cp "$here/data/Pelvan37.Dat" "$work/data/"
{
  echo "ms 16000"; echo "key Enter"; echo "ms 500"
  for k in Down Down Down Down Down Up Up Up PgDn PgDn PgDn PgUp PgUp End Up Up Home Down PgDn End PgUp Home; do
    echo "key $k"; echo "ms 150"
  done
  echo "key Esc"; echo "ms 6000"; echo "key Enter"; echo "ms 500"
} > "$work/script"
differ=0
for mode in "truecolor 80x25" "256 80x25" "blocks 80x24" "256 100x30"; do
  set -- $mode
  "$work/build/terminal_streams" "$work/data" "$work/script" "$work/before" "$1" "$2" > "$work/said.before"
  "$build/bench/terminal_streams" "$work/data" "$work/script" "$work/after" "$1" "$2" > "$work/said.after"
  if cmp -s "$work/before" "$work/after"; then
    echo "$1 $2: the same bytes, $(cat "$work/said.after")"
  else
    differ=1
    echo "$1 $2: DIFFERENT: $rev $(cat "$work/said.before"); this tree $(cat "$work/said.after")"
  fi
done
exit $differ
