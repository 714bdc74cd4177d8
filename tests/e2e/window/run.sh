#!/bin/sh
# pelvan37 in its window under Xvfb: the title's coloured dots, a key, the pager's green text,
# ESC, the farewell banner, a key, and exit code 0 within 2 seconds.
# usage: run.sh PELVAN37 DATAFILE
set -eu
bin=$1
data=$2
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
. "$(dirname "$0")/../lib/harness.sh"
make_work window
. "$(dirname "$0")/../lib/xvfb.sh"
at_exit '[ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null'
fail_detail() { xvfb_detail; }

start_xvfb 1280x1024x24

mkdir "$work/run"
cp "$data" "$work/run/Pelvan37.Dat"
# Starts pelvan37 in its own window and waits for the window; its exit code lands in $work/rc.
launch() {
  rm -f "$work/rc" "$work/pid" "$work/stdout" "$work/stderr"
  (
    cd "$work/run"
    PELVAN37_HOST=window timeout 60 "$bin" >"$work/stdout" 2>"$work/stderr" &
    echo $! >"$work/pid"
    rc=0; wait $! || rc=$?
    echo $rc >"$work/rc"
  ) </dev/null >/dev/null 2>&1 &
  wait_for_window
}

# Waits up to 2 seconds for pelvan37 to end and checks its exit code.
ends_with() {
  i=0
  while [ ! -s "$work/rc" ]; do
    i=$((i + 1)); [ $i -le 20 ] || fail "pelvan37 still running 2 s after $2"
    sleep 0.1
  done
  rc=$(cat "$work/rc")
  [ "$rc" = "$1" ] || fail "exit code $rc after $2, not $1"
}


launch
shows_within banner 10 || fail "the title banner's coloured dots never showed ($(window_colours))"
press space
shows_within pager 5 || fail "the pager's green text never showed ($(window_colours))"
press Next
shows_within pager 5 || fail "the pager went away on PgDn ($(window_colours))"
press Escape
shows_within banner 5 || fail "the farewell banner never showed ($(window_colours))"
press Return
ends_with 0 "the farewell's key"
[ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat "$work/stdout")"

# Ctrl+C is the break key: the program ends at once with exit code 255.
launch
shows_within banner 10 || fail "the title banner did not show for the break"
press ctrl+c
ends_with 255 "Ctrl+C"
echo "ok: title, pager, farewell, exit 0; Ctrl+C, exit 255"
