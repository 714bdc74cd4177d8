#!/bin/sh
# pelvan37 in its window under Xvfb while the data file is cut and grown to 200 MB of one line
# under the pager: a Down makes it read row after row in 128-byte reads. Ctrl+C (the break
# key) or SIGTERM must end it at once, not after the minutes the reading would take.
# usage: window_long_read.sh PELVAN37 DATAFILE
set -eu
bin=$1
data=$2
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
command -v truncate >/dev/null || { echo "truncate is missing"; exit 77; }
. "$(dirname "$0")/../lib/harness.sh"
make_work winread
. "$(dirname "$0")/../lib/xvfb.sh"
pid=""
at_exit '[ -n "$pid" ] && kill -s KILL "$pid" 2>/dev/null'  # a reader still reading must not outlive the test
fail_detail() { xvfb_detail; }
read_so_far() { awk '/^rchar/ { print $2 }' "/proc/$pid/io"; }

fail_context="ended by start"
start_xvfb 1280x1024x24

for how in SIGTERM Ctrl+C; do
  fail_context="ended by $how"
  rm -rf "$work/run" "$work/rc"
  mkdir "$work/run"
  cp "$data" "$work/run/Pelvan37.Dat"
  (
    cd "$work/run"
    SDL_AUDIODRIVER=dummy PELVAN37_HOST=window "$bin" >/dev/null 2>"$work/stderr" &
    echo $! >"$work/pid"
    rc=0; wait $! || rc=$?
    echo $rc >"$work/rc"
  ) &
  wait_until '[ -s "$work/pid" ]' 5
  pid=$(cat "$work/pid")
  if [ ! -r "/proc/$pid/io" ]; then
    kill -0 "$pid" 2>/dev/null || { wait_until '[ -s "$work/rc" ]' 5; fail "ended at once, exit code $(cat "$work/rc")"; }
    echo "/proc/PID/io cannot be read here"; exit 77
  fi
  wait_until 'wid=$(t xdotool search --onlyvisible --name "^Vosk Pelvane-Dorix #37$" | head -n 1); [ -n "$wid" ]' 10
  sleep 1
  t xdotool windowfocus "$wid" 2>/dev/null || true
  t xdotool key --clearmodifiers Return
  sleep 1  # the pager's first page
  [ ! -s "$work/rc" ] || fail "ended before the pager"
  : > "$work/run/Pelvan37.Dat"
  truncate -s 200M "$work/run/Pelvan37.Dat"
  t xdotool key --clearmodifiers Down
  first=$(read_so_far) || fail "ended before the Down (exit code $(cat "$work/rc" 2>/dev/null))"
  sleep 0.3
  [ $(( $(read_so_far) - first )) -gt 1000000 ] || fail "the pager is not reading the grown file"
  case $how in
    SIGTERM) kill -s TERM "$pid" ;;
    Ctrl+C) t xdotool key --clearmodifiers ctrl+c ;;
  esac
  # At once: a bound far below the minute a row of 200 MB takes, and loose enough for a loaded machine.
  wait_until '[ -s "$work/rc" ]' 3
  rc=$(cat "$work/rc")
  # The break key ends with 255; SIGTERM with the break's 255 or by the signal itself (143).
  case $how:$rc in
    SIGTERM:255|SIGTERM:143|Ctrl+C:255) ;;
    *) fail "exit code $rc" ;;
  esac
  pid=
done
echo "window long read: SIGTERM and Ctrl+C each ended a 200 MB read at once"
