# Sourced by the window tests once $work is set: a display of their own, and the failure that
# shows the reader's standard error ($work/stderr) under the reason, after what $fail_context
# says of the moment when it is set.
fail() {
  echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2
  [ -s "$work/stderr" ] && sed 's/^/pelvan37: /' "$work/stderr" >&2
  exit 1
}
t() { timeout 10 "$@"; }

# start_xvfb SCREEN starts Xvfb, which picks a free number and writes it to fd 3, and exports
# DISPLAY; its pid is left in $xvfb for the caller's clean-up. Needs xdotool.
start_xvfb() {
  # -noreset: the server otherwise resets whenever its last client leaves (the readiness probe
  # below, a reader that ended), and a client that connects during a reset, which takes long on
  # a loaded machine, is refused: SDL then falls back to a driver that shows nothing.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  i=0
  while [ ! -s "$work/display" ]; do
    i=$((i + 1)); [ $i -le 100 ] || fail "Xvfb did not start"; sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$work/display")
  export DISPLAY
  # The server serves a client of the test's own before the reader is started: on a loaded
  # machine a reader started at once has been seen to fall back to a driver that shows nothing.
  i=0
  until timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -le 50 ] || fail "Xvfb on $DISPLAY does not answer"; sleep 0.1
  done
}
