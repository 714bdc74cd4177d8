#!/bin/sh
# The terminal host in a terminal too small for the screen: a notice saying what is needed and
# how to leave, keys typed under it acting on nothing; made larger, the reader is where it was,
# and on a larger terminal still, centred.
# usage: resize.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/lib.sh"
setup

simulate 'frames 100
key Enter
ms 400
key Down
ms 400
snap moved
key Esc
frames 100
key Enter'

start 80 25 "$(reader_command "$bin")"
wait_banner
keys Enter
wait_for '<-Line'
keys Down
wait_for '^ *24  <-Line' 5
tmux -L "$sock" resize-window -t t -x 60 -y 20
wait_for 'at least 80x24' 5
screen | tr -s ' \n' '  ' | grep -q 'this one is 60x20. Enlarge it, or press Ctrl+C to leave.' || fail "the notice does not say how to leave"
# ESC would end the pager, Enter the farewell, q nothing: none of them may act unseen.
keys Escape
sleep 0.3
keys Enter
keys q
sleep 0.5
[ ! -s "$work/status" ] || fail "the reader ended under the notice"
wait_for 'at least 80x24' 1
tmux -L "$sock" resize-window -t t -x 80 -y 25
wait_for '<-Line' 5
expect_snapshot moved
tmux -L "$sock" resize-window -t t -x 100 -y 31
snapshot_rows moved | cut -f1 > "$work/want-text"
# Centred: 3 rows above, 10 columns left of the 80x25 picture.
centred() { screen | sed -n '4,28p' | LC_ALL=C sed 's/^          //; s/ *$//' > "$work/got-text"; cmp -s "$work/want-text" "$work/got-text"; }
deadline_in 5
until centred; do before_deadline || break; sleep 0.05; done
centred || { diff "$work/want-text" "$work/got-text" >&2 || true; fail "not the moved page, centred"; }
[ -z "$(screen | sed -n '1,3p' | tr -d ' ')" ] || fail "rows above the picture are not blank"
keys Escape
wait_banner
keys Enter
expect_end 0
echo "resize: ok"
