#!/bin/sh
# Every signal that ends or stops a process by default, sent to pelvan37 on the terminal host
# in the title banner and in the pager. An ending signal: the process ends by that signal (the
# status the shell sees is 128 + its number, SIGINT the break key's 255), with the terminal as
# the shell had it (`stty -g`, the main screen, the cursor shown). A stopping one: stopped with
# the terminal given back, and `fg` brings the reader back drawn again. PHASE (banner or pager)
# runs the table in that phase alone, as a test of its own; without it, in both.
# usage: signal_table.sh PELVAN37 RELIABILITY_SHELL DATAFILE [PHASE]
set -eu
phases=${4:-banner pager}
context() { echo "SIG$name in the $phase"; }
. "$(dirname "$0")/lib.sh"
expect_given_back() {  # $1: the stty file to compare with the one from before
  cmp -s "$work/before" "$work/$1" || fail "$1: stty -g $(cat "$work/$1"), want $(cat "$work/before")"
  given_back "$1"
}

# The numbers 1-31 by name, as this system numbers them, and three real-time signals.
signals=
n=1
while [ "$n" -le 31 ]; do
  case $(kill -l "$n") in
    KILL|STOP|CHLD|CONT|URG|WINCH) ;;  # not catchable, or nothing by default
    *) signals="$signals $n" ;;
  esac
  n=$((n + 1))
done
signals="$signals 34 40 64"

# One signal in one phase, in a subshell with a tmux server and a folder of its own: its status
# says how it went (0 ended, 3 stopped and brought back first, else fail has said why).
run_one() {
  phase=$1 sig=$2
  name=$(kill -l "$sig")
  tmux_base=$tmux_base-$phase-$sig
  trap cleanup EXIT
  start_reader sigtable
  drawn=$braille
  if [ "$phase" = pager ]; then
    tmux -L "$sock" send-keys -t t Enter
    wait_until 'on_screen "<-Line"'
    drawn="<-Line"
  fi
  kill -s "$sig" "$pid"
  stopped=0
  case $name in
    TSTP|TTIN|TTOU)
      wait_until '[ -s "$work/stopped" ]'
      expect_given_back stopped
      touch "$work/resume"  # as `fg` does; entering the alternate screen again clears it
      wait_until '[ ! -e "$work/stopped" ] && [ "$(flags)" = "1 0" ] && on_screen "$drawn"'
      stopped=1
      kill -s TERM "$pid"
      want=143 ;;  # 128 + SIGTERM
    INT) want=255 ;;
    *) want=$((128 + sig)) ;;
  esac
  wait_until '[ -s "$work/status" ]' 10
  [ "$(cat "$work/status")" = "$want" ] || fail "exit status $(cat "$work/status"), want $want"
  wait_until '[ -s "$work/after" ]'
  expect_given_back after
  wait_until 'on_screen "shell before"' 10 "the shell's screen back"
  [ "$stopped" = 0 ] || exit 3
  exit 0
}

# Four runs at a time: each waits on its own reader, so their waits overlap.
runs=0 stops=0 failed=0
set --
for phase in $phases; do
  for sig in $signals; do set -- "$@" "$phase:$sig"; done
done
while [ $# -gt 0 ]; do
  batch=""
  for _ in 1 2 3 4; do
    [ $# -gt 0 ] || break
    ( run_one "${1%%:*}" "${1#*:}" ) &
    batch="$batch $!"
    shift
  done
  for p in $batch; do
    rc=0; wait "$p" || rc=$?
    case $rc in
      0) runs=$((runs + 1)) ;;
      3) runs=$((runs + 1)); stops=$((stops + 1)) ;;
      *) failed=$((failed + 1)) ;;
    esac
  done
done
[ "$failed" = 0 ] || { echo "FAIL: $failed of the runs above" >&2; exit 1; }
echo "signal table ($phases): $runs runs ended with the terminal given back ($stops of them stopped and brought back first)"
