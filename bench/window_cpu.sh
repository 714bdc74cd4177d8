#!/bin/sh
# The window host's cost under Xvfb beside its anchor, a plain SDL2 program animating 320x200 at
# 70 Hz in a window of the same size (bench/sdl_anchor.c, built here) with SDL's default renderer
# and with its software one into the window's pixels, measured in turns in the same run: CPU of
# each during the title banner (and of the X server), medians of RUNS rounds; then the reader's wake-ups, threads, CPU while the pager waits, peak memory, the banner's
# column steps per second against the 70.086 Hz retrace, and the shared objects a terminal run maps.
# usage: bench/window_cpu.sh PELVAN37 DATAFILE [SECONDS] [SCREEN] [RUNS]
#        (SCREEN default 1280x1024x24, RUNS default 3)
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
seconds=${3:-10}
screen=${4:-1280x1024x24}
runs=${5:-3}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d /tmp/pelvan37-bench-XXXXXX)
xvfb=""
sock=pelvan37-bench-$$
cleanup() {
  set +e
  [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null
  [ -s "$work/apid" ] && kill "$(cat "$work/apid")" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  command -v tmux >/dev/null && tmux -L "$sock" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
cc -O2 -o "$work/sdl_anchor" "$here/sdl_anchor.c" $(pkg-config --cflags --libs sdl2) -lm
tick=$(getconf CLK_TCK)
t() { timeout 10 "$@"; }
die() { echo "window_cpu: $*" >&2; [ -s "$work/stats" ] && cat "$work/stats" >&2; exit 1; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU time of every live thread of pid $1 in nanoseconds (finer than the ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'; }
find_window() {
  for _ in $(seq 100); do
    found=$(t xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
# Context switches of every thread of pid $1: each is a wake-up after a sleep or a preemption.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

. "$(dirname "$0")/../tests/e2e/lib/harness.sh"
at_exit cleanup
. "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb "$screen"
cp "$data" "$work/Pelvan37.Dat"

# The anchor for SECONDS with SDL's render driver $1 (empty: its default): prints "anchor% xserver%
# VmHWM-kB".
anchor_run() {
  driver=${1-}
  rm -f "$work/apid"
  # The software renderer into the window's own pixels: SDL would otherwise present its picture
  # through a GL texture, on a CPU rasteriser here.
  env ${driver:+SDL_RENDER_DRIVER=$driver SDL_FRAMEBUFFER_ACCELERATION=0} "$work/sdl_anchor" pelvan37-anchor \
    2>>"$work/anchor$driver.log" &
  echo $! >"$work/apid"
  find_window '^pelvan37-anchor$' >/dev/null || die "no anchor window"
  apid=$(cat "$work/apid")
  sleep 2
  a=$(cpu_ns "$apid"); xa=$(cpu_ns "$xvfb")
  sleep "$seconds"
  b=$(cpu_ns "$apid"); xb=$(cpu_ns "$xvfb")
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$apid/status")
  kill "$apid"
  wait "$apid" 2>/dev/null || true
  rm -f "$work/apid"
  awk -v c=$((b - a)) -v x=$((xb - xa)) -v s="$seconds" -v m="$hwm" 'BEGIN { printf "%.2f %.2f %d\n", c / s / 1e7, x / s / 1e7, m }'
}

# One run: prints "banner% pager% wakeups/s threads VmHWM-kB xserver%" and leaves the stats in $work.
one_run() {
  rm -f "$work/pid" "$work/stats"
  (cd "$work" && exec env PELVAN37_HOST=window PELVAN37_STATS=stats timeout 300 "$bin" >/dev/null 2>"$work/err") &
  echo $! >"$work/pid"
  wid=$(find_window '^Vosk Pelvane-Dorix #37$') || die "no window"
  # SDL does not set _NET_WM_PID without a window manager; the reader is timeout's only child.
  pid=$(pgrep -P "$(cat "$work/pid")" | head -n 1)
  [ -n "$pid" ] || die "no reader process"
  size=$(t xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }')
  echo "$size" >"$work/size"
  sleep 2
  a=$(cpu_ns "$pid"); w=$(switches "$pid"); most=$(threads "$pid"); xa=$(cpu_ns "$xvfb")
  for _ in $(seq "$seconds"); do
    sleep 1
    n=$(threads "$pid"); [ "$n" -gt "$most" ] && most=$n
  done
  b=$(cpu_ns "$pid"); x=$(switches "$pid"); xb=$(cpu_ns "$xvfb")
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
    -v xs=$((xb - xa)) 'BEGIN { printf "%.2f %.2f %.0f %d %d %.2f\n", b / s / 1e7, 100 * p / hz / s, w / s, th, m, xs / s / 1e7 }'
}

: >"$work/runs"
: >"$work/anchors"
: >"$work/anchorssoftware"
load=$(cut -d ' ' -f 1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
  anchor_run >>"$work/anchors"
  one_run >>"$work/runs"
  anchor_run software >>"$work/anchorssoftware"
done
col() { awk -v c="$1" '{ print $c }' "$work/runs" | median; }
acol() { awk -v c="$1" '{ print $c }' "$work/anchors$2" | median; }
ratio() { paste -d ' ' "$work/runs" "$work/anchors$1" | awk '{ print $1 / $7 }' | median; }

echo "screen $screen, window $(cat "$work/size"), ${seconds} s a measurement, medians of $runs rounds, load $load"
for driver in "" software; do
  fps=$(sed -n 's/.*frames per second: //p' "$work/anchor$driver.log" | median)
  echo "anchor, $(sed -n 's/.*renderer: //p' "$work/anchor$driver.log" | head -n 1) renderer: CPU $(acol 1 "$driver")% of one core, X server $(acol 2 "$driver")%, $fps frames/s"
done
echo "title banner: CPU $(col 1)% of one core, X server $(col 6)%"
echo "title banner beside the anchor (median of the rounds' ratios): $(printf '%.2f' "$(ratio "")")x its default renderer, $(printf '%.2f' "$(ratio software)")x its software renderer"
echo "title banner: $(col 3) wake-ups/s, $(col 4) threads at most"
echo "pager waiting for a key: CPU $(col 2)% of one core"
echo "peak memory (VmHWM): $(col 5) kB; the anchor's, software renderer: $(acol 3 software) kB, default renderer: $(acol 3 "") kB; $(awk -v a="$(col 5)" -v b="$(acol 3 software)" 'BEGIN { printf "%.2f", a / b }')x the software renderer's (the SDL floor)"
# The title is the first stretch of mode 13h the host reports (of the last run).
awk '/banner:/ && !done { sub(/^window: banner: /, ""); print "title banner: " $0; done = 1 }' "$work/stats"
awk '/retraces,/ { sub(/^window: /, ""); print "whole run: " $0 }' "$work/stats"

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
