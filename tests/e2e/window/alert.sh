#!/bin/sh
# pelvan37 started as a desktop menu starts it (a session of its own, no controlling terminal,
# standard input, output and error on files) from a folder without the issue: after the failure
# banner, the reason and what to do about it on standard error, and in a box of its own titled
# "pelvan37 could not show the issue"; the run ends with 1 once the box is closed, not before.
# From a terminal the same run shows no box: it ends with 1 on the key alone.
# usage: alert.sh PELVAN37 DATA-FOLDER
set -eu
bin=$1 folder=$2
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
. "$(dirname "$0")/../lib/harness.sh"
make_work alert
. "$(dirname "$0")/../lib/xvfb.sh"
command -v xwininfo >/dev/null || { echo "xwininfo is missing"; exit 77; }
command -v script >/dev/null || { echo "script (util-linux) is missing"; exit 77; }
at_exit '[ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null'
fail_detail() { xvfb_detail; }
# A copy of the program and its module, away from the issue the build stages in its data folder.
alone_copy "$bin" "$folder"
cp "$(dirname "$bin")/pelvan37-window.so" "$work/alone/bin/"
mkdir "$work/empty"
start_xvfb 1024x768x24

# launch COMMAND-PREFIX: the copy, from the empty folder, its pid in $work/pid and its exit
# status in $work/rc; then its window, $wid (the failure banner).
launch() {
  rm -f "$work/rc" "$work/pid" "$work/stderr" "$work/stdout"
  (
    cd "$work/empty"
    eval "$1" &
    echo $! >"$work/pid"
    rc=0; wait $! || rc=$?
    echo $rc >"$work/rc"
  ) </dev/null >/dev/null 2>&1 &
  # Titled with the failure's reason while the banner runs.
  wid=""
  wait_until 'wid=$(t xdotool search --onlyvisible --name "^Vosk Pelvane-Dorix #37 - " | head -n 1) && [ -n "$wid" ]' 10 \
    "the failure banner's window"
}

# 1. No controlling terminal.
fail_context="no terminal"
launch "PELVAN37_HOST= timeout 60 setsid -w '$alone' </dev/null >'$work/stdout' 2>'$work/stderr'"
press Return
wait_until '[ -n "$(alert_window)" ]' 10 "the box that says why"
here=$(cd "$work/empty" && pwd -P)
printf '%s\n' "pelvan37: Pelvan37.Dat not found in $here (nor in $alone_folder)" \
  "pelvan37: Start pelvan37 in a folder that holds the issue, or reinstall it: the issue ships as $alone_folder/Pelvan37.Dat." >"$work/want"
cmp -s "$work/want" "$work/stderr" || fail "standard error: $(cat "$work/stderr")"
[ -s "$work/rc" ] && fail "the run ended with the box still open"
box=$(alert_window)
# The box is wide enough for the reason's line: the text is drawn, not cut to the title.
set -- $(t xwininfo -id "$box" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }')
[ "$1" -gt 600 ] && [ "$2" -gt 100 ] || fail "the box is $1 x $2: too small for the reason and the advice"
t xdotool key --window "$box" Return
ended_within 5 || fail "the run did not end once the box was closed"
[ "$(cat "$work/rc")" = 1 ] || fail "exit status $(cat "$work/rc") once the box was closed, not 1"
[ -z "$(alert_window)" ] || fail "the box is still there"

# 2. The same run in a terminal (script gives it one): the key ends it, with no box to close.
fail_context="in a terminal"
launch "PELVAN37_HOST= timeout 60 script -qec \"'$alone' 2>'$work/stderr'\" /dev/null >'$work/stdout'"
press Return
ended_within 5 || fail "the run in a terminal did not end on the key: $(alert_window)"
[ "$(cat "$work/rc")" = 1 ] || fail "exit status $(cat "$work/rc") in a terminal, not 1"
cmp -s "$work/want" "$work/stderr" || fail "standard error in a terminal: $(cat "$work/stderr")"
echo "alert: ok"
