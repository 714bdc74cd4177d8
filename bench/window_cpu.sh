#!/bin/sh
# The window host's cost under Xvfb: CPU during the title banner and while the pager waits for
# a key, and the banner's column steps per second against the 70.086 Hz retrace.
# usage: bench/window_cpu.sh PELVAN37 DATAFILE [SECONDS] [SCREEN]   (SCREEN default 1280x1024x24)
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
seconds=${3:-10}
screen=${4:-1280x1024x24}
work=$(mktemp -d /tmp/pelvan37-bench-XXXXXX)
xvfb=""
cleanup() {
  set +e
  [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
tick=$(getconf CLK_TCK)
t() { timeout 10 "$@"; }
die() { echo "window_cpu: $*" >&2; [ -s "$work/stats" ] && cat "$work/stats" >&2; exit 1; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU percent of one core used by pid $1 (all its threads) over $seconds.
cpu_percent() {
  a=$(cpu_ticks "$1"); sleep "$seconds"; b=$(cpu_ticks "$1")
  awk -v d=$((b - a)) -v hz="$tick" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }'
}

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || die "Xvfb did not start"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

cp "$data" "$work/Pelvan37.Dat"
(cd "$work" && exec env PELVAN37_HOST=window PELVAN37_STATS=1 timeout 300 "$bin" >/dev/null 2>"$work/stats") &
echo $! >"$work/pid"
wid=""
for _ in $(seq 100); do
  wid=$(t xdotool search --onlyvisible --name '^Vosk Pelvane-Dorix #37$' 2>/dev/null | head -n 1) || true
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] && pid=$(t xdotool getwindowpid "$wid" 2>/dev/null) || true
[ -n "$wid" ] || die "no window"
# SDL does not set _NET_WM_PID without a window manager; the reader is timeout's only child.
[ -n "${pid:-}" ] || pid=$(pgrep -P "$(cat "$work/pid")" | head -n 1)
[ -n "$pid" ] || die "no reader process"
press() { t xdotool windowfocus "$wid" 2>/dev/null || true; t xdotool key --clearmodifiers "$1"; }
size=$(t xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }')

sleep 2
banner=$(cpu_percent "$pid")
press space
sleep 2
pager=$(cpu_percent "$pid")
press Escape
sleep 2
press Return
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && die "the reader did not end"

echo "screen $screen, window $size, ${seconds} s a measurement"
echo "title banner: CPU ${banner}% of one core"
echo "pager waiting for a key: CPU ${pager}% of one core"
# The title is the first stretch of mode 13h the host reports.
awk '/banner:/ && !done { sub(/^pelvan37 window: banner: /, ""); print "title banner: " $0; done = 1 }' "$work/stats"
awk '/retraces,/ { sub(/^pelvan37 window: /, ""); print "whole run: " $0 }' "$work/stats"
