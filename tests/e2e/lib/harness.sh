# The end-to-end scripts' common ground, sourced first by each: fail and wait_until.
# A script says what a failure names in $fail_context (or a function context), and may define
# fail_detail to show more under the reason (the screen, the reader's standard error).
set -eu

fail() {
  if command -v context >/dev/null 2>&1; then fail_context=$(context); fi
  echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2
  if command -v fail_detail >/dev/null 2>&1; then fail_detail >&2 || true; fi
  exit 1
}

# wait_until COMMAND [SECONDS] runs the shell command until it succeeds, at most SECONDS
# (default 10), then fails naming it: no wait of a test is without an end.
wait_until() {
  tries=$(( ${2:-10} * 20 ))
  while ! eval "$1" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "waited ${2:-10} s for: $1"
    sleep 0.05
  done
}
