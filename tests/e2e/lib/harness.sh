# The end-to-end scripts' common ground, sourced first by each (and by bench/): fail, wait_until,
# the clean-up run on every way out, and a scratch folder.
# A script says what a failure names in $fail_context (or a function context), and may define
# fail_detail to show more under the reason (the screen, the reader's standard error).
set -eu

fail() {
  if command -v context >/dev/null 2>&1; then fail_context=$(context); fi
  echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2
  if command -v fail_detail >/dev/null 2>&1; then fail_detail >&2 || true; fi
  exit 1
}

# harness_clock sets $harness_now to the time since boot in hundredths of a second (the kernel's
# clock, read without starting a process): the deadlines below are in seconds, however long each
# try takes.
harness_clock() {
  read -r harness_up _ </proc/uptime
  harness_now=$((${harness_up%.*}${harness_up#*.}))
}

# deadline_in SECONDS sets the deadline that before_deadline is true until, for a loop of its own.
deadline_in() { harness_clock; harness_deadline=$((harness_now + $1 * 100)); }
before_deadline() { harness_clock; [ "$harness_now" -lt "$harness_deadline" ]; }

# wait_until COMMAND [SECONDS] [WHAT] runs the shell command until it succeeds, at most SECONDS
# (default 10) of the clock, then fails naming WHAT (default the command): no wait of a test is
# without an end.
wait_until() {
  harness_clock
  wait_until_end=$((harness_now + ${2:-10} * 100))
  while ! eval "$1" 2>/dev/null; do
    harness_clock
    [ "$harness_now" -lt "$wait_until_end" ] || fail "waited ${2:-10} s for ${3:-$1}"
    sleep 0.05
  done
}

# at_exit COMMAND: run when the script ends, however it ends; the last one added runs first.
harness_exit_steps=""
at_exit() {
  harness_exit_steps="$1
$harness_exit_steps"
}
harness_exit() {
  set +e
  eval "$harness_exit_steps"
}
trap harness_exit EXIT
trap 'exit 1' INT TERM HUP

# make_work NAME sets $work to a fresh folder, removed at the end.
make_work() {
  work=$(mktemp -d "/tmp/pelvan37-$1-XXXXXX")
  at_exit "rm -rf '$work'"
}

# side_by_side WHAT FUNCTION ARG... runs FUNCTION ARG for every ARG at once, each in a subshell,
# and waits for them all: fails naming how many of WHAT failed, exits 77 when one was skipped.
side_by_side() {
  side_what=$1 side_function=$2
  shift 2
  side_pids=""
  for side_arg in "$@"; do
    ( "$side_function" "$side_arg" ) &
    side_pids="$side_pids $!"
  done
  side_failed=0 side_skipped=0
  for side_pid in $side_pids; do
    side_rc=0; wait "$side_pid" || side_rc=$?
    case $side_rc in 0) ;; 77) side_skipped=1 ;; *) side_failed=$((side_failed + 1)) ;; esac
  done
  [ "$side_failed" = 0 ] || { echo "FAIL: $side_failed of $side_what (see above)" >&2; exit 1; }
  [ "$side_skipped" = 0 ] || exit 77
}

# alone_copy PROGRAM FOLDER copies the program into $work/alone/bin, away from the issue the
# build stages at its install place (FOLDER), and sets $alone to the copy and $alone_folder to
# the (missing) folder the copy looks in instead.
alone_copy() {
  mkdir -p "$work/alone/bin"
  cp "$1" "$work/alone/bin/"
  alone=$work/alone/bin/$(basename "$1")
  alone_folder=$(realpath -m "$work/alone/bin/$(realpath -m --relative-to="$(dirname "$(realpath "$1")")" "$2")")
}

# json_get FILE KEY... prints the value at that path of the JSON file (a list's entry by its
# number): a string as it is, anything else as JSON. False, saying nothing, when it is not there.
json_get() {
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
try:
    value = json.load(open(sys.argv[1], encoding="utf-8"))
    for key in sys.argv[2:]:
        value = value[int(key)] if isinstance(value, list) else value[key]
except (KeyError, IndexError, ValueError, TypeError, OSError):
    sys.exit(1)
print(value if isinstance(value, str) else json.dumps(value))
PY
}

# png_size FILE prints WIDTHxHEIGHT of a PNG picture; false when it is not one.
png_size() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
import png
try:
    width, height, _, _ = png.Reader(filename=sys.argv[1]).read()
except (png.Error, OSError):
    sys.exit(1)
print("%dx%d" % (width, height))
PY
}
