#!/bin/sh
# The terminal host's cost in an 80x25 tmux: CPU during the title banner and while the pager
# waits for a key, frames and bytes per banner frame, and bytes per Down key in the pager
# beside less scrolling the same document one line.
# usage: bench/terminal_cpu.sh PELVAN37 DATAFILE [SECONDS]   (PELVAN37 built with the terminal host)
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
seconds=${3:-10}
work=$(mktemp -d /tmp/pelvan37-bench-XXXXXX)
sock=pelvan37-bench-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$data" "$work/Pelvan37.Dat"
tick=$(getconf CLK_TCK)

t() { tmux -L "$sock" "$@"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
bytes() { wc -c < "$work/$1" | tr -d ' '; }
settle() { sleep 0.3; }
wait_pid() {
  for _ in $(seq 100); do [ -s "$work/pid" ] && return; sleep 0.1; done
  echo "no reader started" >&2; exit 1
}
# Ends the reader and waits for it: its figures are in $work/stats then.
end_reader() {
  kill -TERM "$1"
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  t kill-server 2>/dev/null || true
}
# CPU percent of one core used by pid $1 over $seconds.
cpu_percent() {
  a=$(cpu_ticks "$1"); sleep "$seconds"; b=$(cpu_ticks "$1")
  awk -v d=$((b - a)) -v hz="$tick" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }'
}

run_reader() {  # $1: extra environment
  rm -f "$work/pid" "$work/stats" "$work/out"
  t -f /dev/null new-session -d -s b -x 80 -y 25 -c "$work" \
    "sh -c 'echo \$\$ > pid; exec env $1 PELVAN37_HOST=terminal PELVAN37_TERMINAL_STATS=stats $bin'; sleep 60"
  t set-option -g status off
  t pipe-pane -o -t b "cat >> '$work/out'"
  wait_pid
}

for colours in "COLORTERM=truecolor" "COLORTERM=" ; do
  run_reader "$colours"
  pid=$(cat "$work/pid")
  sleep 1
  banner_cpu=$(cpu_percent "$pid")
  end_reader "$pid"
  read -r _ frames _ total < "$work/stats"
  echo "banner ($colours): CPU ${banner_cpu}% of a core; $frames frames in $((seconds + 1)) s, $((total / frames)) bytes a frame"

  run_reader "$colours"
  pid=$(cat "$work/pid")
  sleep 1; t send-keys -t b Enter; sleep 1
  pager_cpu=$(cpu_percent "$pid")
  before=$(bytes out)
  for _ in $(seq 20); do t send-keys -t b Down; settle; done
  after=$(bytes out)
  end_reader "$pid"
  echo "pager ($colours): CPU ${pager_cpu}% of a core while waiting; $(( (after - before) / 20 )) bytes per Down key"
done

# less over the same document, in UTF-8 as the reader shows it, one line per Down key.
iconv -f CP437 -t UTF-8 "$work/Pelvan37.Dat" | tr -d '\r' > "$work/doc.txt"
rm -f "$work/out"
t -f /dev/null new-session -d -s b -x 80 -y 25 -c "$work" "env LESS= LESSOPEN= less doc.txt"
t set-option -g status off
t pipe-pane -o -t b "cat >> '$work/out'"
sleep 1
before=$(bytes out)
for _ in $(seq 20); do t send-keys -t b Down; settle; done
after=$(bytes out)
echo "less: $(( (after - before) / 20 )) bytes per Down key"
