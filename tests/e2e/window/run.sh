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

# Counts, in a screenshot of the window, the strongly coloured pixels (banner dots) and the
# pixels of the pager's green 00AA00.
measure() {
  t import -window "$wid" "$work/shot.png" 2>/dev/null || { echo "0 0"; return; }
  t convert "$work/shot.png" -format %c histogram:info:- | awk '
    match($0, /\( *[0-9]+, *[0-9]+, *[0-9]+/) {
      s = substr($0, RSTART + 1, RLENGTH - 1); gsub(/ /, "", s); split(s, c, ",")
      n = $1 + 0; r = c[1] + 0; g = c[2] + 0; b = c[3] + 0
      hi = r; if (g > hi) hi = g; if (b > hi) hi = b
      lo = r; if (g < lo) lo = g; if (b < lo) lo = b
      if (r <= 8 && b <= 8 && g >= 162 && g <= 178) green += n
      else if (hi - lo >= 60) colour += n
    }
    END { printf "%d %d\n", colour, green }'
}

# Waits up to $2 seconds for the window to show $1: banner or pager.
await() {
  want=$1
  tries=$(($2 * 4))
  i=0
  while :; do
    set -- $(measure)
    case $want in
      banner) [ "$1" -ge 300 ] && [ "$2" -lt 200 ] && return 0 ;;
      pager) [ "$2" -ge 2000 ] && return 0 ;;
    esac
    [ -s "$work/rc" ] && return 1
    i=$((i + 1)); [ $i -lt "$tries" ] || return 1
    sleep 0.25
  done
}

press() {
  t xdotool windowfocus "$wid" 2>/dev/null || true
  t xdotool key --clearmodifiers "$1"
}

launch
await banner 10 || fail "the title banner's coloured dots never showed ($(measure))"
press space
await pager 5 || fail "the pager's green text never showed ($(measure))"
press Next
await pager 5 || fail "the pager went away on PgDn ($(measure))"
press Escape
await banner 5 || fail "the farewell banner never showed ($(measure))"
press Return
ends_with 0 "the farewell's key"
[ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat "$work/stdout")"

# Ctrl+C is the break key: the program ends at once with exit code 255.
launch
await banner 10 || fail "the title banner did not show for the break"
press ctrl+c
ends_with 255 "Ctrl+C"
echo "ok: title, pager, farewell, exit 0; Ctrl+C, exit 255"
