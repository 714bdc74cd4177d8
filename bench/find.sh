#!/bin/sh
# Time from the Enter that ends the find prompt to the page on screen, on the terminal host in a
# pseudo-terminal, from script(1)'s log of input and output times: from the first page, a text
# whose one match is on the last page ("last scroller", line 4,742: the search over the whole
# issue, then Home, PgDn and Down typed at once) against a text found nowhere (the whole issue
# searched, the note drawn), medians over RUNS each, measured alternately in the same run.
# usage: bench/find.sh PELVAN37 DATAFILE [RUNS]   (script(1) from util-linux needed)
bin=$(realpath "$1")
data=$(realpath "$2")
runs=${3:-11}
. "$(dirname "$0")/../tests/e2e/lib/harness.sh"
. "$(dirname "$0")/key_timing.sh"
make_work find
cp "$data" "$work/Pelvan37.Dat"
cd "$work"

# One run: the title for 0.8 s, Enter, `/`, the text, Enter, then 0.7 s before Ctrl-C. Prints
# "ms bytes": the last key -> the last output that follows it within 200 ms, and the bytes
# written after it.
measure() {
  rm -f io timing
  (sleep 0.8; printf '\r'; sleep 0.4; printf '/'; sleep 0.2; printf '%s' "$1"; sleep 0.3; printf '\r'; sleep 0.7) |
    TERM=xterm-256color PELVAN37_HOST=terminal timeout -s INT 2.8 \
    script -q -B io -T timing -m advanced -c "$bin" >/dev/null 2>&1 || true
  key_to_output timing last
}

i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  measure "last scroller" >> found
  measure "zqxjq" >> missed
done
[ -s found ] && [ -s missed ] || fail "no run wrote anything after the Enter"
echo "Enter -> the last page's match (/last scroller): $(median found)"
echo "Enter -> not found (/zqxjq):                      $(median missed)"
