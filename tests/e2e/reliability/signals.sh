#!/bin/sh
# pelvan37 on the terminal host under signals sent in random order and at random times, in the
# title banner and in the pager: bursts of SIGWINCH and resizes, SIGTSTP then SIGCONT, a stray
# SIGCONT, then an end by SIGTERM, SIGHUP, SIGQUIT, SIGINT (the break key) or ESC. Every run
# ends with the terminal as the shell had it: `stty -g` unchanged, the main screen back and the
# cursor shown; while stopped, the same holds, and SIGCONT brings the reader back.
# usage: signals.sh PELVAN37 RELIABILITY_SHELL DATAFILE
#   PELVAN37_SIGNAL_RUNS (default 10) runs; PELVAN37_SIGNAL_SEED repeats a set of runs;
#   PELVAN37_SIGNAL_PLAN runs one plan as a failure prints it.
set -eu
context() { echo "seed $seed, run $run: $plan"; }
. "$(dirname "$0")/lib.sh"
runs=${PELVAN37_SIGNAL_RUNS:-10}
seed=${PELVAN37_SIGNAL_SEED:-$(( $(date +%s) % 100000 ))}
echo "seed $seed, $runs runs"
pause_ms() { sleep "$(awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }')"; }

# A run's plan: the phase, then actions each with the milliseconds before it, then the end.
plan_of() {
  [ -n "${PELVAN37_SIGNAL_PLAN:-}" ] && { echo "$PELVAN37_SIGNAL_PLAN"; return; }
  awk -v seed="$seed" -v run="$1" 'BEGIN {
    srand(seed * 1000 + run)
    printf "%s", rand() < 0.5 ? "banner" : "pager"
    n = int(rand() * 4)
    for (i = 0; i < n; i++) {
      r = rand()
      a = r < 0.3 ? "winch" : r < 0.55 ? "tstp" : r < 0.7 ? "cont" : r < 0.9 ? "resize" : "wait"
      printf " %s:%d", a, int(rand() * 300)
    }
    r = rand()
    e = r < 0.2 ? "TERM" : r < 0.4 ? "HUP" : r < 0.6 ? "QUIT" : r < 0.8 ? "INT" : "esc"
    printf " %s:%d\n", e, int(rand() * 300)
  }'
}

expect_restored() {  # $1: what was just done
  given_back "$1"
}

# One run, in a subshell with a tmux server and a folder of its own: what it did goes to
# $results/RUN as "PHASE STOPS BURSTS RESIZES END" once it ended as it should.
results=$(mktemp -d /tmp/pelvan37-signal-runs-XXXXXX)
at_exit 'rm -rf "$results"'
run_one() {
  run=$1
  tmux_base=$tmux_base-$run
  trap cleanup EXIT
  plan=$(plan_of "$run")
  start_reader signals
  set -- $plan
  where=$1 stopped=0 winched=0 resized=0
  if [ "$1" = pager ]; then
    tmux -L "$sock" send-keys -t t Enter
    wait_until 'on_screen "<-Line"'
  fi
  shift
  for step in "$@"; do
    action=${step%:*}
    pause_ms "${step#*:}"
    case $action in
      winch)
        i=0; while [ "$i" -lt 20 ]; do kill -WINCH "$pid"; i=$((i + 1)); done
        winched=$((winched + 1)) ;;
      resize)
        for size in "100 30" "60 20" "81 26" "80 25"; do
          set -- $size
          tmux -L "$sock" resize-window -t t -x "$1" -y "$2"
        done
        resized=$((resized + 1)) ;;
      tstp)
        kill -TSTP "$pid"
        wait_until '[ -s "$work/stopped" ]'
        cmp -s "$work/before" "$work/stopped" || fail "stopped: stty -g $(cat "$work/stopped"), want $(cat "$work/before")"
        expect_restored "stopped"
        touch "$work/resume"
        wait_until '[ ! -e "$work/stopped" ] && [ "$(flags)" = "1 0" ]'
        stopped=$((stopped + 1)) ;;
      cont) kill -CONT "$pid" ;;
      wait) ;;
      esc)
        tmux -L "$sock" send-keys -t t Escape
        pause_ms 300
        tmux -L "$sock" send-keys -t t Enter
        want=0 ;;
      *)
        kill -s "$action" "$pid"
        # SIGINT is the break key: the program ends itself with 255.
        case $action in INT) want=255 ;; HUP) want=129 ;; QUIT) want=131 ;; KILL) want=137 ;; TERM) want=143 ;; esac ;;
    esac
  done
  wait_until '[ -s "$work/status" ]' 15
  [ "$(cat "$work/status")" = "$want" ] || fail "exit status $(cat "$work/status"), want $want"
  wait_until '[ -s "$work/after" ]'
  cmp -s "$work/before" "$work/after" || fail "stty -g $(cat "$work/after"), want $(cat "$work/before")"
  expect_restored "ended"
  wait_until 'on_screen "shell before"' 10 "the shell's screen back"
  echo "$where $stopped $winched $resized ${step%:*}" >"$results/$run"
}

# Five runs at a time (two rounds of the default ten): each waits on its own reader, so their
# waits overlap.
run=1
while [ "$run" -le "$runs" ]; do
  batch=""
  for _ in 1 2 3 4 5; do
    [ "$run" -le "$runs" ] || break
    ( run_one "$run" ) &
    batch="$batch $!"
    run=$((run + 1))
  done
  for p in $batch; do wait "$p" || true; done
done
ended=0 stopped=0 winched=0 resized=0 in_banner=0 in_pager=0 ends=
run=1
while [ "$run" -le "$runs" ]; do
  plan=$(plan_of "$run")
  [ -s "$results/$run" ] || fail "the run did not end as it should (see above)"
  read -r where s w r e <"$results/$run"
  if [ "$where" = banner ]; then in_banner=$((in_banner + 1)); else in_pager=$((in_pager + 1)); fi
  ended=$((ended + 1)) stopped=$((stopped + s)) winched=$((winched + w)) resized=$((resized + r))
  ends="$ends $e"
  run=$((run + 1))
done
echo "signals: $ended runs ended restored, $in_banner in the banner and $in_pager in the pager;" \
  "$stopped stops resumed, $winched SIGWINCH bursts, $resized resizes; ends:" \
  "$(for e in TERM HUP QUIT INT esc; do printf '%s %s, ' "$e" "$(echo "$ends" | tr ' ' '\n' | grep -cx "$e")"; done)"
