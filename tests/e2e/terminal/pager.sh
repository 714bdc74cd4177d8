#!/bin/sh
# pelvan37 on the terminal host in an 80x25 tmux: the title, a key, the first page with its
# status row (text and colours) as the simulator has it, End, ESC, the farewell, a key, exit 0
# and the terminal settings as before.
# usage: pager.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/lib.sh"
setup

simulate_walk

start 80 25 "$(reader_command "$bin")"
wait_banner
keys Enter
wait_for '<-Line'
expect_snapshot first
keys End
await_snapshot end
keys Escape
wait_banner
keys Enter
expect_end 0
echo "pager: ok"
