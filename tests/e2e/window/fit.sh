#!/bin/sh
# pelvan37's first window on screens of several sizes under Xvfb, with no window manager and
# with each one installed here (openbox names its frame, twm does not), and with a panel taken
# out of the usable area: the frame lies inside the usable area and the inside is 4:3, 960x720
# where that fits; the window carries the issue's icon and the class its desktop entry names.
# MANAGER (none, openbox or twm) tries that one alone, so that the three run side by side.
# usage: fit.sh PELVAN37 DATAFILE DESKTOP-ENTRY [MANAGER]
set -eu
bin=$1 data=$2 entry=$3 only=${4:-}
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
. "$(dirname "$0")/../lib/harness.sh"
make_work fit
. "$(dirname "$0")/../lib/xvfb.sh"
for tool in xwininfo xprop; do command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }; done
fail_detail() { xvfb_detail; }
mkdir "$work/run"
cp "$data" "$work/run/Pelvan37.Dat"
managers=none
for wm in openbox twm; do command -v "$wm" >/dev/null && managers="$managers $wm"; done
if [ -n "$only" ]; then
  case " $managers " in *" $only "*) managers=$only ;; *) echo "$only is not installed"; exit 77 ;; esac
else
  [ "$managers" != none ] || echo "no window manager installed (openbox, twm): tried without one only"
fi
# A manager's settings and state are the test's own, apart from any other test's manager.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

# geometry WINDOW prints "X Y W H" of the window, X and Y on the screen.
geometry() {
  t xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                               /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print x, y, w, h }'
}
# frame WINDOW prints the window's ancestor that is a child of the root: the manager's frame.
frame() {
  w=$1 root=$(t xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  while :; do
    parent=$(t xwininfo -children -id "$w" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ "$parent" = "$root" ] && break
    w=$parent
  done
  echo "$w"
}

# try SCREEN MANAGER WANT-W [PANEL]: the reader's window on a new Xvfb, PANEL pixels at the
# top taken out of the usable area (the root's _NET_WORKAREA, as a panel has its manager set it).
try() {
  screen=$1 wm=$2 want=$3 panel=${4:-0}
  context() { echo "$screen, window manager $wm, panel $panel"; }
  rm -f "$work/display"
  start_xvfb "${screen}x24"
  sw=${screen%x*} sh=${screen#*x}
  wmpid=""
  if [ "$wm" != none ]; then
    "$wm" >"$work/wm.log" 2>&1 &
    wmpid=$!
    # openbox names itself on the root once it manages the screen; twm makes its own windows
    # (its menus and boxes, children of the root) as it starts.
    if [ "$wm" = openbox ]; then wait_until 't xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' 10 "openbox to start"
    else wait_until '[ "$(t xwininfo -root -children | grep -c "^ *0x")" -gt 0 ]' 10 "$wm to start"; fi
  fi
  top=0
  if [ "$panel" -gt 0 ]; then
    t xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, $panel, $sw, $((sh - panel))"
    top=$panel
  fi
  rm -f "$work/rc" "$work/stderr"
  (cd "$work/run" && PELVAN37_HOST=window timeout 60 "$bin" >/dev/null 2>"$work/stderr" & echo $! > "$work/pid"; wait; echo $? > "$work/rc") </dev/null >/dev/null 2>&1 &
  wait_for_window
  # The window may still move once its manager has framed it: the place that holds.
  last="" now=$(geometry "$(frame "$wid")") i=0
  while [ "$now" != "$last" ]; do
    i=$((i + 1)); [ $i -le 20 ] || fail "the window keeps moving: $now"
    sleep 0.3
    last=$now now=$(geometry "$(frame "$wid")")
  done
  set -- $now; fx=$1 fy=$2 fw=$3 fh=$4
  set -- $(geometry "$wid"); iw=$3 ih=$4
  [ "$fx" -ge 0 ] && [ "$fy" -ge "$top" ] && [ $((fx + fw)) -le "$sw" ] && [ $((fy + fh)) -le "$sh" ] ||
    fail "the frame $fw x $fh at $fx,$fy is not inside the usable area"
  [ $((iw * 3)) -eq $((ih * 4)) ] || fail "the inside $iw x $ih is not 4:3"
  t xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no 64x64 icon"
  class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$class" ] && t xprop -id "$wid" WM_CLASS | grep -q "= \"[^\"]*\", \"$class\"\$" ||
    fail "the window's class is not the desktop entry's StartupWMClass $class: $(t xprop -id "$wid" WM_CLASS)"
  case $want in
    max) [ "$ih" -lt 720 ] && [ $((fh + 60)) -ge $((sh - top)) ] || fail "the inside $iw x $ih is not the largest that fits" ;;
    *) [ "$iw" -eq "$want" ] || fail "the inside is $iw x $ih, not $want wide" ;;
  esac
  echo "$(context): frame $fw x $fh at $fx,$fy, inside $iw x $ih"
  kill "$(cat "$work/pid")" 2>/dev/null || true
  wait_until '[ -s "$work/rc" ]' 10 "the reader to end"
  [ -z "$wmpid" ] || kill "$wmpid" 2>/dev/null || true
  xvfb_end
  xvfb=""
}

for wm in $managers; do
  try 1024x600 "$wm" max
  try 1280x800 "$wm" 960
  try 1920x1080 "$wm" 960
done
case " $managers " in *" none "*) try 1024x768 none max 40 ;; esac
echo "window fit: ok"
