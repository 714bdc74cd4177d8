# Sourced by the terminal-host reliability scripts beside it, called as SCRIPT PELVAN37
# RELIABILITY_SHELL DATAFILE: the programs, a tmux of their own, and the clean-up that leaves no
# reader and no server behind. Each script defines context() (what a failure names) first.
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin=$(abs "$1")
jobshell=$(abs "$2")
data=$3
command -v tmux >/dev/null || { echo "tmux is missing"; exit 77; }

work=
sock=
pid=
cleanup() {
  [ -n "$pid" ] && kill -s KILL "$pid" 2>/dev/null || true  # a reader still running must not outlive the test
  [ -n "$sock" ] && tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$work" ] && rm -rf "$work"
  work= sock= pid=
}
trap cleanup EXIT
fail() {
  echo "FAIL ($(context)): $*" >&2
  [ -n "$sock" ] && tmux -L "$sock" capture-pane -p -t t >&2 2>/dev/null || true
  exit 1
}
screen() { tmux -L "$sock" capture-pane -p -t t; }
flags() { tmux -L "$sock" display-message -p -t t '#{alternate_on} #{cursor_flag}'; }
wait_until() {  # at most $2 seconds (default 10) for the shell command $1
  tries=$(( ${2:-10} * 20 ))
  while ! eval "$1" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "waited for: $1"
    sleep 0.05
  done
}
braille=$(printf '\342[\240\241\242\243]')
on_screen() { screen | LC_ALL=C grep -q -- "$1"; }
