#!/bin/sh
# Time from the key that ends the title to the page on screen, on the terminal host in a
# pseudo-terminal, from script(1)'s log of input and output times: `--line 4745` (a go-to over
# the whole issue: Home, 196 PgDn, 18 Down, typed at once) against no go-to (the first page),
# medians over RUNS each, measured alternately in the same run. The bytes written after the key
# show that only the final page is drawn (one page is about 3 KB).
# usage: bench/go_to.sh PELVAN37 DATAFILE [RUNS]   (script(1) from util-linux needed)
bin=$(realpath "$1")
data=$(realpath "$2")
runs=${3:-11}
. "$(dirname "$0")/../tests/e2e/lib/harness.sh"
. "$(dirname "$0")/key_timing.sh"
make_work goto
cp "$data" "$work/Pelvan37.Dat"
cd "$work"

# One run with the arguments given: the title for 0.8 s, Enter, then 0.7 s before Ctrl-C.
# script(1) logs the key and the output with their times; prints "ms bytes": the key -> the last
# output that follows it within 200 ms (the page complete), and the bytes written after it.
measure() {
  rm -f io timing
  (sleep 0.8; printf '\r'; sleep 0.7) | TERM=xterm-256color PELVAN37_HOST=terminal timeout -s INT 1.6 \
    script -q -B io -T timing -m advanced -c "$bin $*" >/dev/null 2>&1 || true
  key_to_output timing first
}

i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  measure >> plain
  measure --line 4745 >> goto
done
[ -s plain ] && [ -s goto ] || fail "no run wrote a page after the key"
echo "key -> first page:              $(median plain)"
echo "key -> line 4745 (--line 4745): $(median goto)"
