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

# The reader under the job-control shell in a fresh work folder and an 80x25 pane of a tmux
# server of its own (a new socket each time: a server told to end still listens for a moment,
# and a session started on it would die with it). Returns with its pid in $pid and the title
# banner drawn. $1 names the script in the folder's and the socket's names.
readers=0
start_reader() {
  readers=$((readers + 1))
  work=$(mktemp -d "/tmp/pelvan37-$1-XXXXXX")
  sock=pelvan37-$1-$$-$readers
  cp "$data" "$work/Pelvan37.Dat"
  printf 'set -g status off\n' > "$work/tmux.conf"
  tmux -L "$sock" -f "$work/tmux.conf" new-session -d -s t -x 80 -y 25 -c "$work" \
    "exec '$jobshell' '$work' env PELVAN37_HOST=terminal '$bin'"
  wait_until '[ -s "$work/pid" ]'
  pid=$(cat "$work/pid")
  wait_until 'on_screen "$braille"'
}
