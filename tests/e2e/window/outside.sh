#!/bin/sh
# pelvan37's window and what is done to it from outside, on an X server with no window manager:
# Alt+Enter covers the whole screen with the picture centred in it, and back gives the window
# its size and place again; the failure banner's reason is in the window's title; the window
# destroyed by another client (xdotool windowclose), or the display lost, ends the run as
# closing it does (255) with one plain line, no X error text.
# usage: outside.sh PELVAN37 DATAFILE
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin=$(abs "$1")
data=$2
for tool in xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
. "$(dirname "$0")/../lib/harness.sh"
make_work outside
. "$(dirname "$0")/../lib/xvfb.sh"
at_exit '[ -s "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2>/dev/null'
fail_detail() { xvfb_detail; }
mkdir "$work/run"
cp "$data" "$work/run/Pelvan37.Dat"

# pelvan37 in the background in folder $1: its pid in $work/pid, its status in $work/rc.
launch() {
  rm -f "$work/rc" "$work/pid" "$work/stderr"
  (
    cd "$1"
    SDL_AUDIODRIVER=dummy PELVAN37_HOST=window "$bin" </dev/null >/dev/null 2>"$work/stderr" &
    echo $! >"$work/pid"
    rc=0; wait $! || rc=$?
    echo $rc >"$work/rc"
  ) &
  for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.1; done
}
# pelvan37 on the issue in $work/run, once its window is up.
start() {
  launch "$work/run"
  wait_for_window
}
# The window's place and size: "X Y W H".
geometry() {
  t xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# Waits up to 5 seconds for the window to stand at "X Y W H".
await_geometry() {
  i=0
  until [ "$(geometry)" = "$1" ]; do
    i=$((i + 1)); [ $i -le 50 ] || fail "the window stands at $(geometry), not $1 ($2)"
    sleep 0.1
  done
}
# Where the picture's lit pixels lie on the screen, once they have settled: "W H X Y".
lit() {
  a=""; i=0
  while :; do
    b=$(t import -window root png:- 2>/dev/null | t convert png:- -trim -format '%w %h %X %Y' info:- 2>/dev/null | tr -d +)
    [ -n "$b" ] && [ "$a" = "$b" ] && { echo "$b"; return; }
    a=$b; i=$((i + 1)); [ $i -le 20 ] || fail "the picture never settled"
    sleep 0.3
  done
}

start_xvfb 1280x1024x24

# 1. Full screen with no window manager: the window covers the screen, the 4:3 picture fills
# its width and stands in the middle, with equal bars above and below (1280x960 at y 32).
fail_context="full screen"
start
press Return
shows_within pager 5 || fail "the pager never showed"
before=$(geometry)
press alt+Return
await_geometry "0 0 1280 1024" "after Alt+Enter"
set -- $(lit)
[ "$1" -ge 1200 ] && [ "$3" -le 40 ] || fail "the picture is $1 wide from x $3, not across the screen"
[ "$4" -ge 32 ] && [ "$4" -le 96 ] && [ $(($4 + $2)) -le 992 ] && [ $(($4 + $2)) -ge 928 ] ||
  fail "the picture lies from y $4 to $(($4 + $2)), not centred in 32 to 992"
press alt+Return
await_geometry "$before" "back from full screen"
set -- $before
x=$1 y=$2 w=$3 h=$4
set -- $(lit)
[ "$3" -ge "$x" ] && [ "$4" -ge "$y" ] && [ $(($3 + $1)) -le $((x + w)) ] && [ $(($4 + $2)) -le $((y + h)) ] &&
  [ "$2" -ge $((h - 64)) ] || fail "back from full screen the picture lies at $*, not in the window at $before"
press Escape
shows_within banner 5 || fail "the farewell never showed"
press Return
ended_within 5 || fail "the run did not end after ESC and a key"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), not 0"

# 2. A failed start-up check: while the failure banner runs, its reason is in the window's title.
fail_context="failure banner"
mkdir "$work/empty"
printf x >"$work/empty/Pelvan37.Dat"
launch "$work/empty"
i=0
until wid=$(t xdotool search --onlyvisible --name '^Vosk Pelvane-Dorix #37 - ' 2>/dev/null | head -n 1) && [ -n "$wid" ]; do
  i=$((i + 1)); [ $i -le 100 ] || fail "no window titled with the failure's reason"
  sleep 0.1
done
name=$(t xdotool getwindowname "$wid")
case $name in
  "Vosk Pelvane-Dorix #37 - $(cd "$work/empty" && pwd -P)/Pelvan37.Dat has 1 byte; "*) ;;
  *) fail "the window's title during the failure banner: $name" ;;
esac
press Return
# Started without a terminal, the run tells its reason in a box of its own too (alert.sh).
close_alert
ended_within 5 || fail "the failure banner did not end on a key"
[ "$(cat "$work/rc")" = 1 ] || fail "exit code $(cat "$work/rc") after the failure banner, not 1"

# 3. The window destroyed by another client: the run ends as when it is closed, in one line.
fail_context="window destroyed"
start
shows_within banner 5 || fail "the title never showed"
t xdotool windowclose "$wid"
ended_within 5 || fail "the run went on after its window was destroyed"
[ "$(cat "$work/rc")" = 255 ] || fail "exit code $(cat "$work/rc") after the window was destroyed, not 255"
[ "$(cat "$work/stderr")" = "pelvan37: the window was destroyed from outside; the run ends as when it is closed" ] ||
  fail "standard error after the window was destroyed: $(cat "$work/stderr")"

# 4. The display lost: the same end, and the same one line.
fail_context="display lost"
start
shows_within banner 5 || fail "the title never showed"
kill "$xvfb"
xvfb=""
ended_within 5 || fail "the run went on after its display went away"
[ "$(cat "$work/rc")" = 255 ] || fail "exit code $(cat "$work/rc") after the display went away, not 255"
[ "$(cat "$work/stderr")" = "pelvan37: the display $DISPLAY went away; the run ends as when the window is closed" ] ||
  fail "standard error after the display went away: $(cat "$work/stderr")"
echo "ok: full screen and back with no window manager; the failure's reason in the title; the window destroyed; the display lost"
