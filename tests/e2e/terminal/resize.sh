#!/bin/sh
# The terminal host in a terminal too small for 80x25: a notice saying what is needed, the
# reader still running; made larger, the screen comes back at once, centred.
# usage: resize.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/lib.sh"
setup

start 80 25 "$(reader_command "$bin")"
wait_banner
keys Enter
wait_for '<-Line'
tmux -L "$sock" resize-window -t t -x 60 -y 20
wait_for 'at least 80x25' 5
keys Down    # the reader keeps running under the notice: this moves the page one line
tmux -L "$sock" resize-window -t t -x 100 -y 31
wait_for '<-Line' 5
simulate 'frames 100
key Enter
ms 400
key Down
ms 400
snap moved
key Esc
frames 100
key Enter'
snapshot_rows moved | cut -f1 > "$work/want-text"
# Centred: 3 rows above, 10 columns left of the 80x25 picture.
screen | sed -n '4,28p' | LC_ALL=C sed 's/^          //; s/ *$//' > "$work/got-text"
cmp -s "$work/want-text" "$work/got-text" || { diff "$work/want-text" "$work/got-text" >&2 || true; fail "not the moved page, centred"; }
[ -z "$(screen | sed -n '1,3p' | tr -d ' ')" ] || fail "rows above the picture are not blank"
keys Escape
wait_banner
keys Enter
expect_end 0
echo "resize: ok"
