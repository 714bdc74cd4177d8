#!/bin/sh
# Ctrl+Z on the terminal host in an interactive shell: the reader stops with the terminal
# given back (the shell's settings, its screen), and `fg` brings it back fully redrawn; the same
# under the notice of a terminal too small.
# usage: suspend.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/lib.sh"
command -v bash >/dev/null || { echo "bash is missing"; exit 77; }
setup

start 80 25 "env PS1='shell> ' bash --norc --noprofile -i"
wait_for 'shell>'
keys "stty -g > before; PELVAN37_HOST=terminal '$bin'" Enter
wait_banner
keys Enter
wait_for '<-Line'
keys C-z
wait_for 'Stopped' 10
keys "stty -g > during" Enter
wait_file "$work/during"
cmp -s "$work/before" "$work/during" || fail "stopped, the terminal is not as the shell had it"
screen | LC_ALL=C grep -q '<-Line' && fail "the pager is still on the screen while stopped"
keys "clear; fg; echo \$? > status; stty -g > after" Enter
wait_for '<-Line' 10
simulate 'frames 100
key Enter
ms 400
snap first
key Esc
frames 100
key Enter'
expect_snapshot first
# Under the too-small notice, where other keys are dropped, Ctrl+Z still suspends.
tmux -L "$sock" resize-window -t t -x 60 -y 20
wait_for 'at least 80x24' 5
keys C-z
wait_for 'Stopped' 10
keys "rm -f status after; fg; echo \$? > status; stty -g > after" Enter
wait_for 'at least 80x24' 10
# On 24 rows the title holds the line number; suspended, the shell's title is back, and `fg`
# sets the number again.
own=$(title)
tmux -L "$sock" resize-window -t t -x 80 -y 24
wait_title "pelvan37 - line 23"
keys C-z
wait_title "$own"
keys "rm -f status after; fg; echo \$? > status; stty -g > after" Enter
wait_title "pelvan37 - line 23"
tmux -L "$sock" resize-window -t t -x 80 -y 25
wait_for '<-Line' 10
wait_title "$own"
expect_snapshot first
keys Escape
wait_banner
keys Enter
wait_file "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
wait_file "$work/after"
cmp -s "$work/before" "$work/after" || fail "stty -g changed"
echo "suspend: ok"
