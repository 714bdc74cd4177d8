# A tmux server of the script's own for each session it starts, on a socket of its own: a server
# told to end goes on listening for a moment, and a session started on its socket would die with
# it ("server exited unexpectedly"). Sourced after harness.sh; skips the test without tmux.
command -v tmux >/dev/null || { echo "tmux is missing"; exit 77; }
tmux_base=pelvan37-$(basename "$0" .sh)-$$
tmux_servers=0
sock=""

tmux_end() {
  if [ -n "$sock" ]; then tmux -L "$sock" kill-server 2>/dev/null || true; fi
}
at_exit tmux_end

# tmux_session WIDTH HEIGHT COMMAND [DIR]: ends the last server, then runs the shell command in a
# pane of WIDTH x HEIGHT (session and window "t", no status line from the start) in DIR (default
# $work), on a new server configured by $tmux_conf when set.
tmux_session() {
  tmux_end
  tmux_servers=$((tmux_servers + 1))
  sock=$tmux_base-$tmux_servers
  tmux -L "$sock" -f "${tmux_conf:-/dev/null}" start-server \; set-option -g status off \; \
    new-session -d -s t -n t -x "$1" -y "$2" -c "${4:-$work}" "$3"
}

tmux_do() { tmux -L "$sock" "$@"; }
screen() { tmux -L "$sock" capture-pane -p -t t; }
screen_sgr() { tmux -L "$sock" capture-pane -p -e -t t; }
title() { tmux -L "$sock" display-message -p -t t '#{pane_title}'; }
keys() { tmux -L "$sock" send-keys -t t "$@"; }
on_screen() { screen | LC_ALL=C grep -q -- "$1"; }
# wait_screen PATTERN [SECONDS]: until the screen matches the grep pattern.
wait_screen() {
  tmux_pattern=$1
  wait_until 'on_screen "$tmux_pattern"' "${2:-10}" "the screen to show '$1'"
}
# What a failure shows under its reason: the pane as it stands.
tmux_detail() {
  if [ -n "$sock" ]; then
    echo "--- screen:"
    tmux -L "$sock" capture-pane -p -t t 2>/dev/null || true
  fi
}
