#!/bin/sh
# The window host's cost under Xvfb, medians of RUNS runs: CPU, wake-ups and threads during the
# title banner, CPU while the pager waits for a key, peak memory, the banner's column steps per
# second against the 70.086 Hz retrace; and the shared objects a terminal run maps.
# usage: bench/window_cpu.sh PELVAN37 DATAFILE [SECONDS] [SCREEN] [RUNS]
#        (SCREEN default 1280x1024x24, RUNS default 3)
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
seconds=${3:-10}
screen=${4:-1280x1024x24}
runs=${5:-3}
work=$(mktemp -d /tmp/pelvan37-bench-XXXXXX)
xvfb=""
sock=pelvan37-bench-$$
cleanup() {
  set +e
  [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  command -v tmux >/dev/null && tmux -L "$sock" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
tick=$(getconf CLK_TCK)
t() { timeout 10 "$@"; }
die() { echo "window_cpu: $*" >&2; [ -s "$work/stats" ] && cat "$work/stats" >&2; exit 1; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Context switches of every thread of pid $1: each is a wake-up after a sleep or a preemption.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

. "$(dirname "$0")/../tests/e2e/lib/harness.sh"
at_exit cleanup
. "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb "$screen"
cp "$data" "$work/Pelvan37.Dat"

# One run: prints "banner% pager% wakeups/s threads VmHWM-kB" and leaves the stats in $work.
one_run() {
  rm -f "$work/pid" "$work/stats"
  (cd "$work" && exec env PELVAN37_HOST=window PELVAN37_STATS=1 timeout 300 "$bin" >/dev/null 2>"$work/stats") &
  echo $! >"$work/pid"
  wid=""
  for _ in $(seq 100); do
    wid=$(t xdotool search --onlyvisible --name '^Vosk Pelvane-Dorix #37$' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || die "no window"
  # SDL does not set _NET_WM_PID without a window manager; the reader is timeout's only child.
  pid=$(pgrep -P "$(cat "$work/pid")" | head -n 1)
  [ -n "$pid" ] || die "no reader process"
  size=$(t xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }')
  sleep 2
  a=$(cpu_ticks "$pid"); w=$(switches "$pid"); most=$(threads "$pid")
  for _ in $(seq "$seconds"); do
    sleep 1
    n=$(threads "$pid"); [ "$n" -gt "$most" ] && most=$n
  done
  b=$(cpu_ticks "$pid"); x=$(switches "$pid")
  t xdotool windowfocus "$wid" 2>/dev/null || true
  t xdotool key --clearmodifiers space
  sleep 2
  c=$(cpu_ticks "$pid"); sleep "$seconds"; d=$(cpu_ticks "$pid")
  n=$(threads "$pid"); [ "$n" -gt "$most" ] && most=$n
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  t xdotool key --clearmodifiers Escape
  sleep 2
  t xdotool key --clearmodifiers Return
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && die "the reader did not end"
  awk -v b=$((b - a)) -v p=$((d - c)) -v w=$((x - w)) -v hz="$tick" -v s="$seconds" -v th="$most" -v m="$hwm" \
    'BEGIN { printf "%.2f %.2f %.0f %d %d\n", 100 * b / hz / s, 100 * p / hz / s, w / s, th, m }'
}

: >"$work/runs"
for _ in $(seq "$runs"); do one_run >>"$work/runs"; done
col() { awk -v c="$1" '{ print $c }' "$work/runs" | median; }

echo "screen $screen, window $size, ${seconds} s a measurement, medians of $runs runs"
echo "title banner: CPU $(col 1)% of one core, $(col 3) wake-ups/s, $(col 4) threads at most"
echo "pager waiting for a key: CPU $(col 2)% of one core"
echo "peak memory (VmHWM): $(col 5) kB"
# The title is the first stretch of mode 13h the host reports (of the last run).
awk '/banner:/ && !done { sub(/^pelvan37 window: banner: /, ""); print "title banner: " $0; done = 1 }' "$work/stats"
awk '/retraces,/ { sub(/^pelvan37 window: /, ""); print "whole run: " $0 }' "$work/stats"

# A terminal run in tmux: the shared objects it maps while the title runs.
if command -v tmux >/dev/null; then
  tmux -L "$sock" new-session -d -s t -x 80 -y 25 -c "$work" \
    "env PELVAN37_HOST=terminal '$bin' & echo \$! > '$work/tpid'; wait"
  for _ in $(seq 50); do [ -s "$work/tpid" ] && break; sleep 0.1; done
  sleep 1
  tpid=$(cat "$work/tpid")
  maps=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$tpid/maps" | sort -u)
  count=$(printf '%s\n' "$maps" | grep -c . || true)
  gui=$(printf '%s\n' "$maps" | grep -ciE 'sdl|libx|xcb|wayland|asound|pulse|sndfile|gl' || true)
  echo "terminal run: $count shared objects mapped, $gui of them SDL, X, Wayland, sound or GL"
  kill "$tpid" 2>/dev/null || true
fi
