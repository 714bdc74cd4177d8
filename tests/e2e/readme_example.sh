#!/bin/sh
# The examples in README.md, run as written from the top of a tree laid out as `make run` leaves
# it: the simulator's ends with 0 and leaves the report and the page's picture in the folder it
# names; the reading aid's, with the build's own programs folder as build-run/programs, prints
# what the reader prints beside the issue, from the top of the tree and from /tmp.
# usage: readme_example.sh README SIM DATAFILE [PELVAN37]
set -eu
readme=$1 sim=$2 data=$3 bin=${4:-}
. "$(dirname "$0")/lib/harness.sh"
make_work readme
fail_detail() { if [ -s "$work/out" ]; then cat "$work/out"; fi; }
# example MARKER prints the lines of the block after the marker.
example() {
  awk -v marker="<!-- $1 -->" '$0 == marker { marked = 1; next }
       marked && /^```/ { if (inside) exit; inside = 1; next }
       inside { print }' "$readme"
}
example simulator-example > "$work/example.sh"
[ -s "$work/example.sh" ] || fail "no simulator example in $readme"
mkdir -p "$work/tree/data" "$work/tree/build-run/programs" "$work/tmp"
cp "$data" "$work/tree/data/Pelvan37.Dat"
cp "$sim" "$work/tree/build-run/programs/pelvan37-sim"
(cd "$work/tree" && TMPDIR=$work/tmp timeout 60 sh -eu "$work/example.sh") > "$work/out" 2>&1 || fail "the example failed"
grep -q '^exit status 0; ' "$work/out" || fail "the example's run did not end with 0"
out=$(sed -n 's/^exit status 0; the report and page.png are in //p' "$work/out")
case $out in "$work/tmp/"*) ;; *) fail "the example's folder $out is not a new one" ;; esac
[ -s "$out/page.png" ] || fail "no page.png in $out"
json_get "$out/report.json" snaps page > /dev/null || fail "the report holds no snapshot named page"

if [ -n "$bin" ]; then
  example aid-example > "$work/aid.sh"
  [ -s "$work/aid.sh" ] || fail "no reading aid example in $readme"
  # The build folder as build-run: the reader finds the issue from its own folder, staged by the build.
  mkdir -p "$work/aid/tree" "$work/aid/issue" "$work/aid/tmp"
  ln -s "$(dirname "$(dirname "$(realpath "$bin")")")" "$work/aid/tree/build-run"
  cp "$data" "$work/aid/issue/Pelvan37.Dat"
  (cd "$work/aid/issue" && "$bin" --contents) > "$work/aid/want" || fail "--contents beside the issue failed"
  [ "$(wc -l < "$work/aid/want")" -gt 1 ] || fail "--contents beside the issue printed $(wc -l < "$work/aid/want") lines"
  (cd "$work/aid/tree" && timeout 20 sh -eu "$work/aid.sh") > "$work/aid/top" 2>&1 || fail "the aid example failed: $(cat "$work/aid/top")"
  cmp -s "$work/aid/want" "$work/aid/top" || fail "the aid example from the top printed: $(cat "$work/aid/top")"
  # From elsewhere, the same command with the tree's path before it.
  sed "s|^build-run/|$work/aid/tree/build-run/|" "$work/aid.sh" > "$work/aid/elsewhere.sh"
  (cd "$work/aid/tmp" && timeout 20 sh -eu "$work/aid/elsewhere.sh") > "$work/aid/away" 2>&1 || fail "the aid example from another folder failed: $(cat "$work/aid/away")"
  cmp -s "$work/aid/want" "$work/aid/away" || fail "the aid example from another folder printed: $(cat "$work/aid/away")"
fi
echo "readme example: ok"
