# Sourced by the terminal-host reliability scripts beside it, called as SCRIPT PELVAN37
# RELIABILITY_SHELL DATAFILE: the programs, the shared harness and a tmux of their own, and the
# clean-up that leaves no reader and no server behind. Each script defines context() (what a
# failure names) first.
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/../lib/tmux.sh"
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin=$(abs "$1")
jobshell=$(abs "$2")
data=$3

work=
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -s KILL "$pid" 2>/dev/null || true; fi  # a reader still running must not outlive the test
  tmux_end
  if [ -n "$work" ]; then rm -rf "$work"; fi
  work= pid=
}
at_exit cleanup
fail_detail() { tmux_detail; }
flags() { tmux_do display-message -p -t t '#{alternate_on} #{cursor_flag}'; }
# given_back WHAT: the main screen with the cursor shown, and the shell's line on it. The shell
# writes its file once the reader has ended or stopped, which can be before tmux has read the
# last bytes the reader wrote: wait for tmux to show them.
given_back() {
  wait_until '[ "$(flags)" = "0 1" ]' 10 "$1: the main screen and the cursor shown (alternate screen, cursor: 0 1)"
}
braille=$(printf '\342[\240\241\242\243]')

# The reader under the job-control shell in a fresh work folder and an 80x25 pane of a tmux
# server of its own. Returns with its pid in $pid and the title banner drawn. $1 names the
# script in the folder's name.
start_reader() {
  work=$(mktemp -d "/tmp/pelvan37-$1-XXXXXX")
  cp "$data" "$work/Pelvan37.Dat"
  tmux_session 80 25 "exec '$jobshell' '$work' env PELVAN37_HOST=terminal '$bin'"
  wait_until '[ -s "$work/pid" ]'
  pid=$(cat "$work/pid")
  wait_until 'on_screen "$braille"'
}
