#!/bin/sh
# The simulator example in README.md, run as written from the top of a tree laid out as `make run`
# leaves it: it ends with 0 and leaves the report and the page's picture in the folder it names.
# usage: readme_example.sh README SIM DATAFILE
set -eu
readme=$1 sim=$2 data=$3
. "$(dirname "$0")/lib/harness.sh"
make_work readme
fail_detail() { if [ -s "$work/out" ]; then cat "$work/out"; fi; }
# The lines of the block after the example's marker.
awk '/<!-- simulator-example -->/ { marked = 1; next }
     marked && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$readme" > "$work/example.sh"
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
echo "readme example: ok"
