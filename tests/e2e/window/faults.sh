#!/bin/sh
# pelvan37's window host against displays that fail it: one that takes the connection and never
# answers, an X display under every spelling of its name and a Wayland socket alike (the run
# gives up on it within a bound and says why, side by side in one bound; with a live X display
# beside a silent Wayland one, the window opens on X), an X server stopped mid-run
# (SIGTERM still ends the run within seconds), and standard error closed with a BEL on the
# first page (the run goes on and ends with 0). Then the mouse wheel as Up and Down.
# The parts run one a test (PHASE silent, signals or input), or all together without PHASE.
# usage: faults.sh PELVAN37 SILENT_DISPLAY EXPECTED_SIZE [PHASE]
set -eu
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool is missing"; exit 77; }
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin=$(abs "$1")
silent=$(abs "$2")
size=$3
phase=${4:-all}
part() { [ "$phase" = all ] || [ "$phase" = "$1" ]; }
. "$(dirname "$0")/../lib/harness.sh"
make_work faults
. "$(dirname "$0")/../lib/xvfb.sh"
fake=""
sock=""
at_exit '[ -n "$sock" ] && tmux -L "$sock" kill-server 2>/dev/null'
at_exit '[ -n "$fake" ] && kill "$fake" 2>/dev/null'
at_exit '[ -s "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2>/dev/null'
fail_detail() { xvfb_detail; }

# Starts pelvan37 in the background in $work/run with the rest of the line as its environment
# and redirections' shell words; its pid lands in $work/pid and its status in $work/rc.
start() {
  rm -f "$work/rc" "$work/pid" "$work/stderr"
  (
    cd "$work/run"
    eval "env $1 '$bin' $2 &"
    echo $! >"$work/pid"
    rc=0; wait $! || rc=$?
    echo $rc >"$work/rc"
  ) </dev/null >/dev/null 2>&1 &
  for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.1; done
}
# A digest of what the window shows.
shot() { t import -window "$wid" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# The window shows the pager, or the farewell banner, within 10 seconds.
await_pager() { shows_within pager 10 || fail "the pager never showed ($(window_colours))"; }
await_farewell() { shows_within banner 10 || fail "the banner never showed ($(window_colours))"; }
# Waits up to 5 seconds for the picture to settle, and prints its digest.
settled() {
  a=$(shot); i=0
  while :; do
    sleep 0.3; b=$(shot)
    [ "$a" = "$b" ] && { echo "$a"; return; }
    a=$b; i=$((i + 1)); [ $i -le 15 ] || fail "the picture never settled"
  done
}

# The document: a BEL on its first line, then ordinary lines, padded to the size this build reads.
mkdir "$work/run"
{
  printf 'The first line rings \007 the bell.\r\n'
  awk -v n=$((size - 200)) 'BEGIN { while (len < n) { s = sprintf("line %d of the document\r\n", i++); printf "%s", s; len += length(s) } }'
} >"$work/doc"
pad=$((size - $(wc -c <"$work/doc")))
[ "$pad" -ge 0 ] || fail "the document came out too long"
{ cat "$work/doc"; printf "%${pad}s" ''; } >"$work/run/Pelvan37.Dat"

start_xvfb 1024x768x24

if part silent; then
  # 1. A display that never answers: no terminal to fall back on either (a session of its own,
  # no controlling terminal), so the run must give up on the display and end with 1, saying why.
  # Each case runs in the background, all of them side by side, with the display's bound
  # shortened from 3 s to 1, as a test may.
  export PELVAN37_TEST_DISPLAY_MS=1000
  "$silent" </dev/null >"$work/fake" 2>/dev/null &
  fake=$!
  for _ in $(seq 50); do [ -s "$work/fake" ] && break; sleep 0.1; done
  [ -s "$work/fake" ] || fail "the silent display did not start"
  n=$(cat "$work/fake")
  mkdir "$work/runtime" "$work/wayland"
  "$silent" wayland "$work/runtime/wayland-0" </dev/null >"$work/fake-wayland" 2>/dev/null &
  fake_wayland=$!
  at_exit 'kill "$fake_wayland" 2>/dev/null'
  for _ in $(seq 50); do [ -s "$work/fake-wayland" ] && break; sleep 0.1; done
  [ -s "$work/fake-wayland" ] || fail "the silent Wayland socket did not start"

  # silent_case NAME DISPLAY-SAID ENVIRONMENT...: pelvan37 in the background with that environment
  # (env's words: any -u first);
  # $work/cases/NAME.rc holds its status once it ends, .err its standard error, .said the display
  # its reason must name.
  mkdir "$work/cases"
  case_pids=""
  at_exit 'for p in $case_pids; do kill -KILL "$p" 2>/dev/null; done'
  silent_case() {
    name=$1 said=$2
    shift 2
    echo "$said" >"$work/cases/$name.said"
    (
      cd "$work/run"
      rc=0
      XDG_RUNTIME_DIR="$work/wayland" env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET "$@" setsid "$bin" \
        </dev/null >/dev/null 2>"$work/cases/$name.err" || rc=$?
      echo "$rc" >"$work/cases/$name.rc"
    ) &
    case_pids="$case_pids $!"
  }
  # SDL tries X11 when SDL_VIDEODRIVER is unset, or when any entry of its list names it in any case.
  for drivers in "" X11 "wayland,x11"; do
    for forced in "" window; do
      silent_case "x-$drivers-$forced" ":$n" DISPLAY=":$n" SDL_VIDEODRIVER="$drivers" PELVAN37_HOST="$forced"
    done
  done
  # The same display in the X library's other spellings: the local socket by protocol, and TCP.
  silent_case x-unix-protocol "unix/:$n" DISPLAY="unix/:$n" PELVAN37_HOST=window
  silent_case x-tcp "tcp/localhost:$n" DISPLAY="tcp/localhost:$n" PELVAN37_HOST=window
  # A Wayland socket that never answers: by default name in the runtime folder, and by path; with
  # no DISPLAY, and beside the silent X display; SDL tries Wayland unless its list leaves it out.
  for drivers in "" wayland "wayland,x11"; do
    silent_case "wayland-$drivers" wayland-0 -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" SDL_VIDEODRIVER="$drivers" PELVAN37_HOST=window
    silent_case "wayland-path-$drivers" "$work/runtime/wayland-0" DISPLAY=":$n" WAYLAND_DISPLAY="$work/runtime/wayland-0" \
      SDL_VIDEODRIVER="$drivers" PELVAN37_HOST=window
  done
  # With a terminal to fall back on, the reader leaves the silent display for it within the bound.
  if command -v tmux >/dev/null; then
    sock=pelvan37-faults-$$
    tmux -L "$sock" -f /dev/null new-session -d -s keep -x 80 -y 25 "sleep 60"
    k=0
    for drivers in X11 "wayland,x11" wayland; do
      k=$((k + 1))
      tmux -L "$sock" new-session -d -s "t$k" -x 80 -y 25 -c "$work/run" \
        "env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR='$work/runtime' DISPLAY=:$n SDL_VIDEODRIVER='$drivers' '$bin' 2>'$work/cases/tmux-$k.err'; sleep 60"
    done
  fi
  # A live X display beside the silent Wayland socket: the window opens on X.
  (
    cd "$work/run"
    exec env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" PELVAN37_HOST=window setsid "$bin" </dev/null >/dev/null 2>"$work/cases/beside-x.err"
  ) &
  beside=$!
  case_pids="$case_pids $beside"
  i=0
  until [ "$(ls "$work/cases" | grep -c '\.rc$')" -eq "$(ls "$work/cases" | grep -c '\.said$')" ]; do
    i=$((i + 1)); [ $i -le 60 ] || fail "still waiting for a silent display after 6 s: $(cd "$work/cases" && for f in *.said; do [ -s "${f%.said}.rc" ] || printf '%s ' "${f%.said}"; done)"
    sleep 0.1
  done
  for said in "$work"/cases/*.said; do
    name=$(basename "$said" .said)
    fail_context=$name
    [ "$(cat "$work/cases/$name.rc")" = 1 ] || fail "exit code $(cat "$work/cases/$name.rc") after the silent display, not 1"
    grep -qx "pelvan37: no window on the display $(cat "$said"): it did not answer within 1 second" "$work/cases/$name.err" ||
      fail "no reason given for leaving the display $(cat "$said"): $(cat "$work/cases/$name.err")"
  done
  fail_context=""
  wait_until 't xdotool search --onlyvisible --pid "$beside" >/dev/null' 5 "the window on $DISPLAY beside the silent Wayland socket"
  grep -qx "pelvan37: no window on the display wayland-0: it did not answer within 1 second" "$work/cases/beside-x.err" ||
    fail "no reason given for leaving the Wayland socket beside $DISPLAY: $(cat "$work/cases/beside-x.err")"
  kill "$beside"
  if [ -n "$sock" ]; then
    for k in 1 2 3; do
      i=0
      until tmux -L "$sock" capture-pane -p -t "t$k" | LC_ALL=C grep -q "$(printf '\342[\240\241\242\243]')"; do
        i=$((i + 1)); [ $i -le 60 ] || { tmux -L "$sock" kill-server; fail "no banner in the terminal 6 s after the silent display (session $k)"; }
        sleep 0.1
      done
      grep -q "did not answer" "$work/cases/tmux-$k.err" || fail "no reason given for leaving the silent display for the terminal (session $k)"
    done
    tmux -L "$sock" kill-server
    sock=""
  fi
  kill "$fake"; fake=""
  # The display gone, and no runtime folder for Wayland: one plain line, none of the Wayland
  # library's complaints.
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] || break; sleep 0.1; done
  start "-u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:$n PELVAN37_HOST=window setsid" "</dev/null >/dev/null 2>'$work/stderr'"
  ended_within 6 || fail "still starting 6 s after the display :$n went"
  [ "$(cat "$work/rc")" = 1 ] || fail "exit code $(cat "$work/rc") without a display, not 1"
  grep -q XDG_RUNTIME_DIR "$work/stderr" && fail "the Wayland library's complaint reached standard error"
  grep -qx "pelvan37: no window on the display :$n: no X server takes connections there" "$work/stderr" ||
    fail "no plain reason for the display :$n that went"
fi

if part signals; then
  # 2. The X server stops mid-run: SIGTERM ends the run within a few seconds, as SIGTERM does;
  # and on a live display SIGTERM, SIGHUP and SIGALRM end it at once.
  # The wait for the stuck call shortened from 3 s to 1, as a test may.
  start "PELVAN37_HOST=window PELVAN37_TEST_STALL_MS=1000" "</dev/null >/dev/null 2>'$work/stderr'"
  wait_for_window
  shows_within banner 5 || fail "the title never showed"
  kill -STOP "$xvfb"
  sleep 0.5
  kill -TERM "$(cat "$work/pid")"
  ended_within 8 || { kill -CONT "$xvfb"; fail "SIGTERM did not end the run on a stopped display within 8 s"; }
  kill -CONT "$xvfb"
  [ "$(cat "$work/rc")" = 143 ] || fail "exit status $(cat "$work/rc") after SIGTERM, not 143"
  # On a display that answers, the signals that end a program end it at once, as they would.
  for sig in TERM:143 HUP:129 ALRM:142; do
    start "PELVAN37_HOST=window" "</dev/null >/dev/null 2>'$work/stderr'"
    wait_for_window
    kill -s "${sig%:*}" "$(cat "$work/pid")"
    ended_within 2 || fail "SIG${sig%:*} did not end the run within 2 s"
    [ "$(cat "$work/rc")" = "${sig#*:}" ] || fail "exit status $(cat "$work/rc") after SIG${sig%:*}, not ${sig#*:}"
  done
fi

if part input; then
  # beside NAME: runs the function NAME in a subshell beside the rest of this part, with a folder
  # (holding the document) and an X server of its own; its pid joins $beside.
  beside=""
  at_exit 'for p in $beside; do kill "$p" 2>/dev/null; done'
  beside() {
    (
      outer=$work work=$work/$1 xvfb="" fail_context=$1
      trap 'set +e; [ -s "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2>/dev/null; xvfb_end' EXIT
      trap 'exit 1' INT TERM HUP
      mkdir -p "$work/run"
      cp "$outer/run/Pelvan37.Dat" "$work/run/"
      start_xvfb 1024x768x24
      "$1"
    ) &
    beside="$beside $!"
  }

  # 3. Standard error closed: it is /dev/null while the run goes, the BEL on the first page
  # rings, and ESC then a key end the run with 0.
  stderr_closed() {
    start "PELVAN37_HOST=window" "</dev/null >/dev/null 2>&-"
    wait_for_window
    err=$(readlink "/proc/$(cat "$work/pid")/fd/2" || true)
    [ "$err" = /dev/null ] || fail "standard error of the run is '$err', not /dev/null"
    press space
    await_pager
    press Escape
    await_farewell
    press Return
    ended_within 5 || fail "the run with standard error closed did not end after ESC and a key"
    [ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc") with standard error closed, not 0"
  }
  beside stderr_closed

  # 5. The program records its window module's digest: a copy of both in a folder of their own
  # opens its window; with one byte of the module changed, no window: the reason, and exit 1.
  module_seal() {
    mkdir "$work/copy"
    cp "$bin" "$(dirname "$bin")/pelvan37-window.so" "$work/copy/"
    bin=$work/copy/pelvan37
    start "PELVAN37_HOST=window" "</dev/null >/dev/null 2>'$work/stderr'"
    wait_for_window
    kill -TERM "$(cat "$work/pid")"
    ended_within 5 || fail "the copied program did not end on SIGTERM"
    module=$work/copy/pelvan37-window.so
    at=$(($(wc -c <"$module") / 2))
    byte=$(dd if="$module" bs=1 skip=$at count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
    printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$module" bs=1 seek=$at conv=notrunc 2>/dev/null
    start "PELVAN37_HOST=window" "</dev/null >/dev/null 2>'$work/stderr'"
    ended_within 10 || fail "the altered module kept the run going"
    [ "$(cat "$work/rc")" = 1 ] || fail "exit code $(cat "$work/rc") with an altered module, not 1"
    grep -q "pelvan37-window.so is not the window module this pelvan37 was built with" "$work/stderr" || fail "no word of the altered module"
  }
  beside module_seal

  # 4. The wheel, here while the others run beside: each notch down is one Down, each notch up one Up.
  start "PELVAN37_HOST=window" "</dev/null >/dev/null 2>'$work/stderr'"
  wait_for_window
  press space
  await_pager
  top=$(settled)
  press Down; press Down; press Down
  keys=$(settled)
  [ "$keys" != "$top" ] || fail "three Downs did not move the page"
  press Home
  [ "$(settled)" = "$top" ] || fail "Home did not bring the first page back"
  t xdotool mousemove --window "$wid" 100 100
  for _ in 1 2 3; do t xdotool click --window "$wid" 5; done
  [ "$(settled)" = "$keys" ] || fail "three notches down did not show what three Downs show"
  for _ in 1 2 3; do t xdotool click --window "$wid" 4; done
  [ "$(settled)" = "$top" ] || fail "three notches up did not bring the first page back"
  press Escape
  await_farewell
  press Return
  ended_within 5 || fail "the wheel run did not end"
  [ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc") after the wheel run, not 0"
  for p in $beside; do wait "$p" || fail "a part beside the wheel failed (see above)"; done
fi
echo "ok ($phase): silent displays left within the bound; SIGTERM on a stopped display; stderr closed; the wheel; the module's seal"
