#!/bin/sh
# The find prompt and the help in tmux, at 80x25 and 80x24: `/` at the title ends it as any key;
# in the pager `/` draws the prompt over the bottom row shown, typed text edits it, Esc closes it
# and the page is the simulator's for the same keys without the aid; `?` shows the keys over the
# page and a key closes it, reaching nothing; Enter finds, `n` and `N` move on and back, each
# page the simulator's after the keys a reader would type to it, the match marked until the
# next key; a text nowhere in the issue is said in the prompt row and the title, briefly.
# usage: overlay.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/../terminal/lib.sh"
. "$(dirname "$0")/find_lib.sh"
setup

(cd "$work" && "$bin" --text) > "$work/text" || fail "--text"
# The simulator's keys from the title to the page with top line $1: Enter, then Home, PgDn, Down.
keys_to_top() {
  printf 'frames 100\nkey Enter\nframes 60\nkey Home\n'
  i=0; while [ $i -lt $(($1 / 24)) ]; do printf 'key PgDn\n'; i=$((i + 1)); done
  i=0; while [ $i -lt $(($1 % 24)) ]; do printf 'key Down\n'; i=$((i + 1)); done
  printf 'frames 600\n'
}
bottom() { screen | sed -n "${1}p"; }
# The simulator's run to the page with top line $1, its snapshot named $2.
simulate_top() { simulate "$(keys_to_top "$1")
snap $2
key Esc
frames 100
key Enter"; }

# 80x25: the title, ended by `/`; three pages on. A note stays 0.8 s instead of 2.5 (the bound
# a test may shorten), so that the test sees it go sooner.
simulate_top 48 page3
start 80 25 "$(reader_command PELVAN37_TEST_NOTE_MS=800 "$bin")"
wait_banner
own=$(title)
keys /
wait_for '<-Line'
keys PgDn PgDn
wait_for '   71  <-Line'
expect_snapshot page3

# The prompt over the status row, edited; Esc closes it and the pager is where it was.
keys /
wait_until '[ "$(bottom 25)" = "/" ]' 5 "the prompt on row 25"
keys b r i x BSpace c k
wait_until '[ "$(bottom 25)" = "/brick" ]' 5 "the prompt to read /brick"
[ "$(tmux_do display-message -p -t t '#{cursor_x},#{cursor_y},#{cursor_flag}')" = "6,24,1" ] || fail "the cursor is not after the prompt's text"
keys PgDn Escape
wait_for '   71  <-Line'
expect_snapshot page3

# The help over the page, a key closes it and reaches nothing; F1 the same.
for opening in '?' F1; do
  keys "$opening"
  wait_for 'Keys and reading aids'
  for key in Up Down PgUp PgDn Home End Esc / n N '?' F1; do
    screen | grep -qF " $key " || fail "the help does not name $key"
  done
  keys Escape
  wait_until '! on_screen "Keys and reading aids"' 5 "the help to close"
  expect_snapshot page3
done

# A find: Enter, then n and n, then N; each page the simulator's for the keys to it. The match
# is marked (its colours swapped) until the next key, which the pager then gets: `z`, ignored.
# Enter searches from the line below the page's top, n and N from the match.
from=48
for step in "brickwork f" "n f" "n f" "N b"; do
  set -- $step
  if [ "$1" = brickwork ]; then keys / b r i c k w o r k Enter; else keys "$1"; fi
  from=$(find_line brickwork "$from" "$2")
  top=$(page_top "$from")
  simulate_top "$top" found
  want=$(snapshot_rows found | sed -n 3p | cut -f1)
  wait_until '[ "$(screen | sed -n 3p | sed "s/ *\$//")" = "$want" ]' 5 "the match on row 3 after $1 (top line $top)"
  marked=$(screen_sgr | sed -n 3p)
  keys z
  wait_until '[ "$(screen_sgr | sed -n 3p)" != "$marked" ]' 5 "the mark to go with the next key after $1"
  expect_snapshot found
done

# Nowhere in the issue: said in the prompt row and the title, then gone; the page stays.
keys / z q x j q Enter
wait_until '[ "$(bottom 25)" = " Not found: zqxjq" ]' 5 "the note on row 25"
[ "$(title)" = "pelvan37 - Not found: zqxjq" ] || fail "the title is '$(title)'"
wait_until '[ "$(title)" = "$own" ]' 6 "the title back"
expect_snapshot found

# The farewell: `/` ends it as any key.
keys Escape
wait_banner
keys /
expect_end 0
new_server

# 80x24: the prompt over the page's last row, the help whole, the page as before after both.
rm -f "$work/status" "$work/after"
simulate_top 0 first
start 80 24 "$(reader_command "$bin")"
wait_banner
keys Enter
wait_until '[ "$(title)" = "pelvan37 - line 23" ]' 5 "the first page"
keys /
wait_until '[ "$(bottom 24)" = "/" ]' 5 "the prompt on row 24"
keys a
wait_until '[ "$(bottom 24)" = "/a" ]' 5 "the prompt to read /a"
keys Escape
wait_until '[ "$(bottom 24)" != "/a" ]' 5 "the prompt to close"
expect_snapshot first 24
keys '?'
wait_for 'Keys and reading aids'
screen | grep -q '╚═' || fail "the help's box is not whole on 24 rows"
keys x
wait_until '! on_screen "Keys and reading aids"' 5 "the help to close"
expect_snapshot first 24
keys Escape
wait_banner
keys Enter
expect_end 0
echo "overlay: ok"
