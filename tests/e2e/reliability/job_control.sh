#!/bin/sh
# pelvan37 on the terminal host under an interactive shell's job control, in tmux: Ctrl+Z then
# `kill %1` ends the stopped reader (SIGTERM, then the shell's SIGCONT) instead of stopping it
# again; Ctrl+Z then `bg` leaves the terminal to the shell (no stop for terminal output, no
# fight for it) until `fg` brings the reader back drawn; and `| true` after a run-time error
# ends with the error's code, not by SIGPIPE.
# usage: job_control.sh PELVAN37 DATAFILE
set -eu
bin=$1 data=$2
. "$(dirname "$0")/../terminal/lib.sh"
command -v bash >/dev/null || { echo "bash is missing"; exit 77; }
setup

flags() { tmux -L "$sock" display-message -p -t t '#{alternate_on} #{cursor_flag}'; }
# The shell writes its file at once when the reader ends, maybe before tmux has read the last
# bytes the reader wrote: the screen's state is waited for.
expect_given_back() {  # $1: the stty file written by the shell
  wait_file "$work/$1"
  cmp -s "$work/before" "$work/$1" || fail "$1: stty -g $(cat "$work/$1"), want $(cat "$work/before")"
  wait_until '[ "$(flags)" = "0 1" ]' 10 "$1: the main screen and the cursor shown (alternate screen, cursor: 0 1)"
}
run_reader() {  # in the shell, in the pager, its pid in $work/pid
  rm -f "$work/pid"
  keys "stty -g > before; PELVAN37_HOST=terminal '$bin' & echo \$! > pid; fg" Enter
  wait_file "$work/pid"
  wait_banner
  keys Enter
  wait_for '<-Line'
}

start 80 25 "env PS1='shell> ' bash --norc --noprofile -i"
wait_for 'shell>'

# Stopped, then killed by the shell.
run_reader
keys C-z
wait_for 'Stopped' 10
keys "clear; kill %1; stty -g > after1" Enter
expect_given_back after1
pid=$(cat "$work/pid")
tries=50
while kill -0 "$pid" 2>/dev/null; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || fail "the reader is still there after kill %1: $(ps -o stat= -p "$pid")"
  sleep 0.1
done
keys "jobs" Enter  # the shell tells how its job ended
wait_for 'Terminated' 5

# Stopped, continued in the background, then brought back.
run_reader
keys C-z
wait_for 'Stopped' 10
keys "clear; bg; sleep 1; jobs > jobs; stty -g > during" Enter
expect_given_back during
grep -q Running "$work/jobs" || fail "in the background: $(cat "$work/jobs"), want Running"
screen | LC_ALL=C grep -q '<-Line' && fail "the reader draws from the background"
keys "clear; fg; echo \"status \$?\" > status; stty -g > after2" Enter
wait_for '<-Line' 10
[ "$(flags)" = "1 0" ] || fail "back in the foreground: alternate screen, cursor: $(flags), want 1 0"
keys Escape
wait_banner
keys Enter
wait_file "$work/status"
[ "$(cat "$work/status")" = "status 0" ] || fail "after fg: $(cat "$work/status")"
expect_given_back after2

# A run-time error with standard output a pipe whose reader has gone: the data file becomes a
# FIFO while the title runs, so opening it fails with DOS error 5.
keys "clear; PELVAN37_HOST=terminal '$bin' | true; echo \"piped \${PIPESTATUS[0]}\"; stty -g > after3" Enter
wait_banner
rm "$work/Pelvan37.Dat"
mkfifo "$work/Pelvan37.Dat"
keys Enter
wait_for 'piped' 10
screen | grep -q 'piped 5' || fail "after a run-time error into a closed pipe: $(screen | grep piped), want piped 5"
expect_given_back after3
echo "job control: kill %1 ended the stopped reader, bg left the terminal alone, | true kept the error's code"
