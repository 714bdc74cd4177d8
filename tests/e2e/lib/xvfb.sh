# An X server of the script's own (Xvfb), sourced after harness.sh with $work set; skips the test
# without Xvfb or xdotool.
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
xvfb=""
t() { timeout 10 "$@"; }  # an X client's call, never longer than 10 s
# What a failure shows under its reason: the reader's standard error, when it wrote one.
xvfb_detail() {
  if [ -s "$work/stderr" ]; then sed 's/^/pelvan37: /' "$work/stderr"; fi
}
xvfb_end() {
  if [ -n "$xvfb" ]; then kill -CONT "$xvfb" 2>/dev/null; kill "$xvfb" 2>/dev/null; fi
}
at_exit xvfb_end

# start_xvfb SCREEN starts Xvfb (which picks a free number and writes it to fd 3) and exports
# DISPLAY; its pid is in $xvfb. The server is not reset when its last client leaves (-noreset):
# the readiness probe below disconnects, and a reset then could catch a reader connecting.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  wait_until '[ -s "$work/display" ]' 10 "Xvfb to start"
  DISPLAY=:$(head -n 1 "$work/display")
  export DISPLAY
  # The server serves a client of the test's own before the reader is started: on a loaded
  # machine a reader started at once has been seen to fall back to a driver that shows nothing.
  wait_until 'timeout 5 xdotool getdisplaygeometry >/dev/null' 10 "Xvfb on $DISPLAY to answer"
}

# wait_for_window sets $wid to the reader's window once it shows, at most 10 s; fails when the
# reader ended first (the script writes its exit status to $work/rc when it does).
wait_for_window() {
  wid=""
  deadline_in 10
  while [ -z "$wid" ]; do
    before_deadline || fail "no window titled 'Vosk Pelvane-Dorix #37'"
    [ -s "$work/rc" ] && fail "pelvan37 ended before its window opened"
    sleep 0.05
    wid=$(t xdotool search --onlyvisible --name '^Vosk Pelvane-Dorix #37$' 2>/dev/null | head -n 1) || true
  done
}

# ended_within SECONDS: true once the reader has ended ($work/rc written), false if it is still
# going after SECONDS.
ended_within() {
  deadline_in "$1"
  while [ ! -s "$work/rc" ]; do
    before_deadline || return 1
    sleep 0.05
  done
}
# window_colours prints, for a shot of the reader's window $wid, the strongly coloured pixels
# (banner dots) and the pixels of the pager's green 00AA00: "COLOURED GREEN" ("0 0" with no shot).
window_colours() {
  t import -window "$wid" "$work/colours.png" 2>/dev/null || { echo "0 0"; return; }
  t convert "$work/colours.png" -format %c histogram:info:- | awk '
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
# shows_within WHAT SECONDS: true once the window shows WHAT, a banner (300 coloured dots, under
# 200 of the pager's green) or the pager (2,000 of its green); false when SECONDS pass first, or
# when the reader ends ($work/rc written).
shows_within() {
  shows_want=$1
  deadline_in "$2"
  while :; do
    set -- $(window_colours)
    case $shows_want in
      banner) [ "$1" -ge 300 ] && [ "$2" -lt 200 ] && return 0 ;;
      pager) [ "$2" -ge 2000 ] && return 0 ;;
    esac
    [ -s "$work/rc" ] && return 1
    before_deadline || return 1
    sleep 0.05
  done
}
# press KEY: the key, as xdotool names it, to the reader's window $wid.
press() { t xdotool windowfocus "$wid" 2>/dev/null || true; t xdotool key --clearmodifiers "$1"; }

# alert_window prints the id of the box the reader shows, when it has no terminal, after a failed
# check or a run-time error (titled "pelvan37 could not show the issue"); nothing while there is none.
alert_window() {
  for w in $(t xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    if [ "$(t xdotool getwindowname "$w" 2>/dev/null)" = "pelvan37 could not show the issue" ]; then echo "$w"; return; fi
  done
}
# close_alert waits up to 10 s for that box and closes it with Return, as its OK button does.
close_alert() {
  wait_until '[ -n "$(alert_window)" ]' 10 "the box that says why the run ended"
  t xdotool key --window "$(alert_window)" Return
}
