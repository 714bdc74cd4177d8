#!/bin/sh
# The simulator under valgrind's memcheck over a whole session on the shipped issue: no invalid
# access, no use of uninitialised memory, no leak.
# usage: valgrind.sh SIM DATAFILE   (exit 77: valgrind is not installed)
set -eu
sim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$2
here=$(dirname "$0")
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 77; }
. "$here/whole_run.sh"
. "$here/../lib/harness.sh"
make_work valgrind
cp "$data" "$work/Pelvan37.Dat"
size=$(wc -c < "$data")
lines=$(tr -cd '\r' < "$data" | wc -c)
whole_run_script $((lines / 24 + 2)) > "$work/script"

set +e
(cd "$work" && timeout 600 valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
  "$sim" --script script --report report.json --expected-size "$size" 2>"$work/valgrind.log")
status=$?
set -e
cat "$work/valgrind.log" >&2
[ "$status" -ne 99 ] || fail "memcheck found errors"
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(json_get "$work/report.json" end)" = exit ] || fail "the session did not end normally"
[ "$(json_get "$work/report.json" snaps page mode)" = 3 ] || fail "the session never reached the pager"
[ "$(json_get "$work/report.json" snaps farewell mode)" = 19 ] || fail "the session never reached the farewell"
echo "valgrind: clean over a whole session"
