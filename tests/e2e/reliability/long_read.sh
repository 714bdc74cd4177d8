#!/bin/sh
# The data file cut and grown to 200 MB of one line while pelvan37 pages it: a Down makes the
# pager read row after row to a line end that never comes, in 128-byte reads. While it reads,
# SIGTERM, SIGINT (the break key) or Ctrl+C must end it at once, with the terminal given back;
# a hang-up (the terminal closed) must end it too, not leave it reading.
# usage: long_read.sh PELVAN37 RELIABILITY_SHELL DATAFILE
set -eu
context() { echo "ended by $how"; }
. "$(dirname "$0")/lib.sh"
command -v truncate >/dev/null || { echo "truncate is missing"; exit 77; }
read_so_far() { awk '/^rchar/ { print $2 }' "/proc/$pid/io"; }

for how in TERM INT C-c hang-up; do
  start_reader longread
  tmux -L "$sock" send-keys -t t Enter
  wait_until 'on_screen "<-Line"'
  : > "$work/Pelvan37.Dat"
  truncate -s 200M "$work/Pelvan37.Dat"
  [ -r "/proc/$pid/io" ] || { echo "/proc/PID/io cannot be read here"; exit 77; }
  tmux -L "$sock" send-keys -t t Down
  # Reading: more than a megabyte between two looks a fifth of a second apart.
  first=$(read_so_far)
  sleep 0.2
  [ $(( $(read_so_far) - first )) -gt 1000000 ] || fail "the pager is not reading the grown file"
  case $how in
    TERM) kill -s TERM "$pid"; want=143 ;;
    INT) kill -s INT "$pid"; want=255 ;;
    C-c) tmux -L "$sock" send-keys -t t C-c; want=255 ;;
    hang-up) tmux -L "$sock" kill-server ;;
  esac
  # At once: a bound far below the minute a row of 200 MB takes, and loose enough for a loaded machine.
  if [ "$how" = hang-up ]; then
    wait_until '! kill -0 "$pid"' 3
  else
    wait_until '[ -s "$work/status" ]' 3
    [ "$(cat "$work/status")" = "$want" ] || fail "exit status $(cat "$work/status"), want $want"
    wait_until '[ -s "$work/after" ]'
    cmp -s "$work/before" "$work/after" || fail "stty -g $(cat "$work/after"), want $(cat "$work/before")"
    [ "$(flags)" = "0 1" ] || fail "alternate screen, cursor: $(flags), want 0 1"
  fi
  cleanup
done
echo "long read: SIGTERM, SIGINT, Ctrl+C and a hang-up each ended a 200 MB read at once"
