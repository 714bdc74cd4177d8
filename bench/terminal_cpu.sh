#!/bin/sh
# The terminal host measured whole in an 80x25 tmux pane beside less over the same document:
# peak memory, exec to first bytes, bytes per key, clear and banner frame, wake-ups, CPU; the
# banner's CPU beside its floor: the same bytes replayed at 70 Hz (bench/tty_replay.c, built here).
# usage: bench/terminal_cpu.sh PELVAN37 DATAFILE [SECONDS] [RUNS]
#   (PELVAN37 built with the terminal host; SECONDS per CPU window, default 5; RUNS default 3)
# Prints the median of RUNS runs of each figure as a table for the README.
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
seconds=${3:-5}
runs=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
for tool in tmux less strace perl iconv cc; do
  command -v "$tool" >/dev/null || { echo "terminal_cpu: $tool is not installed" >&2; exit 1; }
done
. "$here/../tests/e2e/lib/harness.sh"
. "$here/../tests/e2e/lib/tmux.sh"
make_work bench
cp "$data" "$work/Pelvan37.Dat"
cc -O2 -o "$work/tty_replay" "$here/tty_replay.c"
load=$(cut -d ' ' -f 1-3 /proc/loadavg)
# less shows the same document as the reader does: in UTF-8, CR LF as line ends, no Ctrl-Z.
iconv -f CP437 -t UTF-8 "$work/Pelvan37.Dat" | tr -d '\r\032' > "$work/doc.txt"
keys=20    # Down, then Up, keys from the top
pages=5    # PgDn, then PgUp, keys
jumps=3    # End and Home keys, one after the other
less_cmd="env LESS= LESSOPEN= LESSCLOSE= LESSHISTFILE=- LC_ALL=C.UTF-8 less doc.txt"
pel_cmd="env PELVAN37_HOST=terminal $bin"

t() { tmux_do "$@"; }
bytes() { wc -c < "$work/out" | tr -d ' '; }
# CPU nanoseconds of all of pid $1's threads (the scheduler's own count, finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
# Voluntary context switches of all of pid $1's threads: the times it went to sleep.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
shared_objects() { awk '$6 ~ /\.so(\.[0-9]+)*$/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l | tr -d ' '; }
record() { echo "$1 $2" >> "$work/figures"; }

# Starts $1 (a command line run from the work directory) in a fresh 80x25 pane whose output
# is copied to $work/out; the command's pid is in $work/pid.
start_pane() {
  rm -f "$work/pid" "$work/out" "$work/stats" "$work/trace"
  : > "$work/out"
  tmux_session 80 25 "sh -c 'echo \$\$ > pid; exec $1'; sleep 60"
  t pipe-pane -o -t t "cat >> '$work/out'"
  for _ in $(seq 100); do [ -s "$work/pid" ] && return; sleep 0.1; done
  echo "terminal_cpu: nothing started in the pane" >&2; exit 1
}
# Ends the pane's program (with $2, default TERM) and its tmux; the reader's figures are then in $work/stats.
end_pane() {
  kill -"${2:-TERM}" "$1" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  tmux_end
}
wait_exit() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
}
# CPU (percent of a core) and wake-ups per second of pid $1 over $seconds, as "CPU WAKEUPS".
window() {
  c0=$(cpu_ns "$1"); w0=$(wakeups "$1"); sleep "$seconds"; c1=$(cpu_ns "$1"); w1=$(wakeups "$1")
  awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v s="$seconds" 'BEGIN { printf "%.2f %.1f", 100 * c / 1e9 / s, w / s }'
}
# Sends tmux key $2, $3 times, each given time to be drawn; records the bytes a key as $1.
per_key() {
  before=$(bytes)
  for _ in $(seq "$3"); do t send-keys -t t "$2"; sleep 0.3; done
  sleep 0.5
  record "$1" $(( ($(bytes) - before) / $3 ))
}
# Downs, Ups, PgDns, PgUps from the top, then End and Home in turn; $1 names the program.
walk_keys() {
  before=$(bytes)
  for _ in $(seq $keys); do t send-keys -t t Down; sleep 0.3; done
  sleep 0.5
  down=$(( $(bytes) - before ))
  record "$1.down" $((down / keys))
  # The lines the Downs bring in are 25 to 24 + keys: their own characters, trailing blanks aside.
  own=$(sed -n "25,$((24 + keys))p" "$work/doc.txt" | sed 's/ *$//' | tr -d '\n' | wc -c)
  record "$1.down_beyond" $(( (down - own) / keys ))
  per_key "$1.up" Up $keys
  per_key "$1.pgdn" NPage $pages
  per_key "$1.pgup" PPage $pages
  end_total=0; home_total=0
  for _ in $(seq $jumps); do
    before=$(bytes); t send-keys -t t End; sleep 0.8; end_total=$((end_total + $(bytes) - before))
    before=$(bytes); t send-keys -t t Home; sleep 0.8; home_total=$((home_total + $(bytes) - before))
  done
  record "$1.end" $((end_total / jumps))
  record "$1.home" $((home_total / jumps))
}

# Only execve and write stop the traced program (seccomp filter), so the rest runs at full speed.
seccomp=--seccomp-bpf
strace -f $seccomp -o /dev/null -e trace=write true 2>/dev/null || seccomp=
strace -o /dev/null true 2>/dev/null || { echo "terminal_cpu: strace cannot trace here (ptrace not permitted)" >&2; exit 1; }
trace="strace -f $seccomp -ttt -y -xx -s 1000000 -o trace -e trace=execve,write"

# For the pane's program ($1: pel or less) once it is up: a second to settle, then CPU and
# wake-ups while it waits for a key, the bytes of each key, and its memory and libraries.
measure_waiting() {
  pid=$(cat "$work/pid")
  sleep 1
  set -- "$1" $(window "$pid")
  record "$1.idle_cpu" "$2"
  record "$1.idle_wakeups" "$3"
  walk_keys "$1"
  record "$1.peak" "$(peak_kb "$pid")"
  record "$1.objects" "$(shared_objects "$pid")"
  end_pane "$pid"
}

for run in $(seq "$runs"); do
  # Start-up and clears, traced: the title, the pager, the farewell and the end.
  start_pane "$trace $pel_cmd"
  pid=$(cat "$work/pid")
  sleep 1.5; t send-keys -t t Enter; sleep 1; t send-keys -t t Escape; sleep 3; t send-keys -t t Enter
  wait_exit "$pid"; end_pane "$pid"
  perl "$here/tty_trace.pl" "$work/trace" > "$work/parsed"
  record pel.startup "$(awk '$1 == "startup" { print $2 }' "$work/parsed")"
  record pel.frame "$(awk '$1 == "frame" { print $2 }' "$work/parsed")"
  record pel.clears "$(grep -c '^clear' "$work/parsed" || true)"
  record pel.clear "$(awk '$1 == "clear" { print $2 }' "$work/parsed" | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : 0 }')"

  start_pane "$trace $less_cmd"
  pid=$(cat "$work/pid")
  sleep 1; t send-keys -t t q
  wait_exit "$pid"; end_pane "$pid"
  perl "$here/tty_trace.pl" "$work/trace" > "$work/parsed"
  record less.startup "$(awk '$1 == "startup" { print $2 }' "$work/parsed")"
  record less.frame "$(awk '$1 == "frame" { print $2 }' "$work/parsed")"

  # The title banner: CPU, wake-ups and bytes a frame, in both colour modes.
  for colours in truecolor 256; do
    [ "$colours" = truecolor ] && ct=truecolor || ct=
    start_pane "env COLORTERM=$ct PELVAN37_STATS=stats $pel_cmd"
    pid=$(cat "$work/pid")
    sleep 1
    set -- $(window "$pid")
    record "pel.banner_cpu_$colours" "$1"
    record "pel.banner_wakeups_$colours" "$2"
    end_pane "$pid"
    read -r _ _ frames _ total < "$work/stats"
    record "pel.banner_frame_$colours" $((total / frames))
    # The floor: the banner's frames recorded (the terminal's set-up and the first second left
    # out), then written again at 70 Hz by a program that does nothing else.
    start_pane "env COLORTERM=$ct strace -f $seccomp -xx -s 1000000 -o trace -e trace=write $pel_cmd"
    pid=$(cat "$work/pid")
    sleep 4
    end_pane "$pid"
    perl -ne 'next unless /^\d+ +write\(\d+, "((?:\\x[0-9a-f]{2})*)", (\d+)\) += (\d+)$/ && $2 == $3;
      (my $b = $1) =~ s/\\x(..)/chr hex $1/ge; print pack("N", length $b), $b unless $b =~ /\e\[\?1049/ || ++$n <= 70' \
      "$work/trace" > "$work/frames"
    start_pane "$work/tty_replay frames"
    pid=$(cat "$work/pid")
    sleep 1
    set -- $(window "$pid")
    record "replay.banner_cpu_$colours" "$1"
    end_pane "$pid"
  done

  # The pager waiting, then its keys; memory and libraries at the end.
  start_pane "$pel_cmd"
  sleep 1; t send-keys -t t Enter
  measure_waiting pel
  start_pane "$less_cmd"
  measure_waiting less
  echo "run $run of $runs done" >&2
done

# The median of the runs' figures for one name.
m() { awk -v k="$1" '$1 == k { print $2 }' "$work/figures" | sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "?" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f×", a / b; else printf "–" }'; }
# The lowest and highest of the runs' figures for one name, as "LOW–HIGH".
range() { awk -v k="$1" '$1 == k { print $2 }' "$work/figures" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s–%s", lo, hi }'; }
# The range of the runs' own ratios of name $1 to name $2 (each run's pair taken together).
ratios() {
  awk -v a="$1" -v b="$2" '$1 == a { x[++n] = $2 } $1 == b { y[++m] = $2 }
    END { for (i = 1; i <= n && i <= m; ++i) if (y[i] > 0) print x[i] / y[i] }' "$work/figures" |
    sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f–%.2f", lo, hi }'
}
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }

echo "Medians of $runs runs, 80×25 tmux pane, $(wc -c < "$work/Pelvan37.Dat" | tr -d ' ') byte document, CPU windows of $seconds s, load $load at the start."
echo
row "measure" "less" "pelvan37" "pelvan37 / less"
row "---" "---" "---" "---"
row "peak memory (VmHWM)" "$(m less.peak) kB ($(range less.peak))" "$(m pel.peak) kB ($(range pel.peak))" "$(ratio "$(m pel.peak)" "$(m less.peak)") (runs $(ratios pel.peak less.peak))"
row "exec → first bytes on the terminal" "$(m less.startup) ms" "$(m pel.startup) ms" "$(ratio "$(m pel.startup)" "$(m less.startup)")"
row "exec → first frame (the first write after the terminal's set-up)" "$(m less.frame) ms" "$(m pel.frame) ms" "$(ratio "$(m pel.frame)" "$(m less.frame)")"
row "shared objects mapped" "$(m less.objects)" "$(m pel.objects)" "$(ratio "$(m pel.objects)" "$(m less.objects)")"
for k in down down_beyond up pgdn pgup home end; do
  case $k in
    down) name="bytes per Down (from the top)" ;;
    down_beyond) name="bytes per Down beyond the new line's own characters" ;;
    up) name="bytes per Up" ;; pgdn) name="bytes per PgDn" ;; pgup) name="bytes per PgUp" ;;
    home) name="bytes per Home (from the end)" ;; end) name="bytes per End" ;;
  esac
  row "$name" "$(m "less.$k")" "$(m "pel.$k")" "$(ratio "$(m "pel.$k")" "$(m "less.$k")")"
done
row "bytes per screen clear ($(m pel.clears) found a run)" "–" "$(m pel.clear)" ""
row "bytes per banner frame (truecolor / 256 colours)" "–" "$(m pel.banner_frame_truecolor) / $(m pel.banner_frame_256)" ""
row "wake-ups/s while idle (pager waiting)" "$(m less.idle_wakeups)" "$(m pel.idle_wakeups)" ""
row "wake-ups/s during the banner (truecolor / 256)" "–" "$(m pel.banner_wakeups_truecolor) / $(m pel.banner_wakeups_256)" ""
row "CPU while idle (% of a core)" "$(m less.idle_cpu)" "$(m pel.idle_cpu)" ""
row "CPU during the banner (truecolor / 256)" "the same bytes replayed at 70 Hz: $(m replay.banner_cpu_truecolor) / $(m replay.banner_cpu_256)" "$(m pel.banner_cpu_truecolor) / $(m pel.banner_cpu_256)" "$(ratio "$(m pel.banner_cpu_truecolor)" "$(m replay.banner_cpu_truecolor)") / $(ratio "$(m pel.banner_cpu_256)" "$(m replay.banner_cpu_256)") the replay (runs $(ratios pel.banner_cpu_truecolor replay.banner_cpu_truecolor) / $(ratios pel.banner_cpu_256 replay.banner_cpu_256))"
