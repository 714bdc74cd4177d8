#!/bin/sh
# pelvan37 in its window under Xvfb while the data file is cut and grown to 200 MB of one line
# under the pager, and a writer appends to it without a CR: the file is read as it was when it
# was opened, so a Down reads no more than that, and ESC then a key, Ctrl+C (the break key) or
# SIGTERM end the run at once.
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
writer=
stop_writer() { [ -n "$writer" ] && kill "$writer" 2>/dev/null; writer=; }
at_exit stop_writer
size=$(wc -c <"$data")

# One way to end, in a subshell with a folder and an X server of its own: the three run side by
# side, each waiting on its own reader.
round() {
  how=$1
  fail_context="ended by $how"
  work=$work/$(echo "$how" | tr -dc 'A-Za-z')
  trap 'stop_writer; [ -n "$pid" ] && kill -s KILL "$pid" 2>/dev/null; xvfb_end' EXIT
  mkdir -p "$work/run"
  start_xvfb 1280x1024x24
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
  shows_within banner 10 || fail "the title never showed"
  t xdotool windowfocus "$wid" 2>/dev/null || true
  t xdotool key --clearmodifiers Return
  shows_within pager 5 || fail "the pager's first page never showed"
  [ ! -s "$work/rc" ] || fail "ended before the pager"
  : > "$work/run/Pelvan37.Dat"
  truncate -s 200M "$work/run/Pelvan37.Dat"
  ( while :; do head -c 1048576 /dev/zero | tr '\0' x; sleep 0.1; done >>"$work/run/Pelvan37.Dat" ) 2>/dev/null &
  writer=$!
  first=$(read_so_far) || fail "ended before the Down (exit code $(cat "$work/rc" 2>/dev/null))"
  t xdotool key --clearmodifiers End Down
  sleep 0.5
  read=$(( $(read_so_far) - first ))
  [ "$read" -lt $((size * 50)) ] || fail "read $read bytes of the grown file for two pages"
  case $how in
    ESC) t xdotool key --clearmodifiers Escape
         shows_within banner 5 || fail "the farewell never showed"
         t xdotool key --clearmodifiers Return ;;
    SIGTERM) kill -s TERM "$pid" ;;
    Ctrl+C) t xdotool key --clearmodifiers ctrl+c ;;
  esac
  # At once: a bound loose enough for a loaded machine.
  wait_until '[ -s "$work/rc" ]' 3
  rc=$(cat "$work/rc")
  # The break key ends with 255; SIGTERM with the break's 255 or by the signal itself (143).
  case $how:$rc in
    ESC:0|SIGTERM:255|SIGTERM:143|Ctrl+C:255) ;;
    *) fail "exit code $rc" ;;
  esac
  stop_writer
  pid=
}

side_by_side "the three ways to end" round ESC SIGTERM Ctrl+C
echo "window long read: a file grown without end is read as it was; ESC, SIGTERM and Ctrl+C each ended the run at once"
