#!/bin/sh
# pelvan37 in an 80x24 tmux pane, the size most terminals open with: the banner, all 24 rows
# of each page, the line number in the title (and given back after), End, exit 0, the terminal
# as before. Then the same with TERM=linux, which has no title: the number ends the last row.
# usage: rows24.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/lib.sh"
setup

simulate_walk
first=$(snapshot_number first)
end=$(snapshot_number end)

start 80 24 "$(reader_command "$bin")"
wait_file "$work/pid" 5  # the shell ran and started the reader, which may already hide its line
own=$(title)
wait_banner
[ "$(screen | wc -l)" -eq 24 ] || fail "not a 24-row pane"
[ "$(title)" = "$own" ] || fail "the title changed during the banner: $(title)"
keys Enter
wait_for "$(snapshot_rows first | sed -n 24p | cut -f1 | cut -c1-30)" 5
expect_snapshot first 24
# The title comes in a write of its own, which may follow the screen's.
wait_until '[ "$(title)" = "pelvan37 - line $first" ]' 5 "the title to read the line number $first"
keys End
await_snapshot end 24
wait_until '[ "$(title)" = "pelvan37 - line $end" ]' 5 "the title to read the line number $end"
keys Escape
wait_banner
[ "$(title)" = "$own" ] || fail "the title was not given back for the farewell: $(title)"
keys Enter
expect_end 0
[ "$(title)" = "$own" ] || fail "the title was not given back at the end: $(title)"
new_server

rm -f "$work/status" "$work/after" "$work/pid"
start 80 24 "$(reader_command "env TERM=linux $bin")"
blocks=$(printf '\342\226[\200\204\210]')  # the Linux console's banner: half blocks
wait_for "$blocks"
keys Enter
wait_for " $first\$" 5
screen | grep -q '<-Line' && fail "the status row shown on 24 rows"
[ "$(screen | sed -n 24p | cut -c1-70)" = "$(snapshot_rows first | sed -n 24p | cut -f1 | cut -c1-70)" ] || fail "the last row lost more than its end"
keys End
wait_for " $end\$" 5
keys Escape
# The farewell: the page with its number gone, half blocks drawn (the page has some too).
tries=50
while screen | grep -q " $end\$"; do
  tries=$((tries - 1)); [ "$tries" -gt 0 ] || fail "the farewell never came"; sleep 0.1
done
wait_for "$blocks"
keys Enter
expect_end 0
echo "rows24: ok"
