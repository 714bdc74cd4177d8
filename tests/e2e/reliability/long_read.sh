#!/bin/sh
# The data file cut and grown to 200 MB of one line while pelvan37 pages it, and a writer
# appending to it without a CR all the while: the file is read as it was when it was opened,
# so End and Down still answer at once, ESC and a key end the run within a second with 0, and
# SIGTERM, SIGINT (the break key), Ctrl+C and a hang-up end it as they always do.
# usage: long_read.sh PELVAN37 RELIABILITY_SHELL DATAFILE
set -eu
context() { echo "ended by $how"; }
. "$(dirname "$0")/lib.sh"
command -v truncate >/dev/null || { echo "truncate is missing"; exit 77; }
read_so_far() { awk '/^rchar/ { print $2 }' "/proc/$pid/io"; }
writer=
stop_writer() { [ -n "$writer" ] && kill "$writer" 2>/dev/null; writer=; }
at_exit stop_writer
size=$(wc -c <"$data")

# One way to end, in a subshell with a folder and a tmux server of its own: the five run side by
# side, each waiting on its own reader.
round() {
  how=$1
  tmux_base=$tmux_base-$(echo "$how" | tr -dc 'A-Za-z')
  trap 'stop_writer; cleanup' EXIT
  start_reader longread
  tmux -L "$sock" send-keys -t t Enter
  wait_until 'on_screen "<-Line"'
  [ -r "/proc/$pid/io" ] || { echo "/proc/PID/io cannot be read here"; exit 77; }
  : > "$work/Pelvan37.Dat"
  truncate -s 200M "$work/Pelvan37.Dat"
  # A megabyte of x every tenth of a second, never a line end.
  ( while :; do head -c 1048576 /dev/zero | tr '\0' x; sleep 0.1; done >>"$work/Pelvan37.Dat" ) 2>/dev/null &
  writer=$!
  first=$(read_so_far)
  tmux -L "$sock" send-keys -t t End
  wait_until '! on_screen "^    1 <-Line"' 2
  tmux -L "$sock" send-keys -t t Down
  sleep 0.3
  # Each page reads at most the file as it was: its size a row, far below the 200 MB.
  read=$(( $(read_so_far) - first ))
  [ "$read" -lt $((size * 50)) ] || fail "read $read bytes of the grown file for two pages"
  case $how in
    ESC) tmux -L "$sock" send-keys -t t Escape; want=0 ;;
    TERM) kill -s TERM "$pid"; want=143 ;;
    INT) kill -s INT "$pid"; want=255 ;;
    C-c) tmux -L "$sock" send-keys -t t C-c; want=255 ;;
    hang-up) tmux -L "$sock" kill-server ;;
  esac
  if [ "$how" = ESC ]; then
    wait_until 'on_screen "$braille"' 1
    tmux -L "$sock" send-keys -t t Enter
  fi
  # ESC's key within a second; a signal at once, within a bound loose enough for a loaded machine.
  bound=3; [ "$how" = ESC ] && bound=1
  if [ "$how" = hang-up ]; then
    wait_until '! kill -0 "$pid"' $bound
  else
    wait_until '[ -s "$work/status" ]' $bound
    [ "$(cat "$work/status")" = "$want" ] || fail "exit status $(cat "$work/status"), want $want"
    wait_until '[ -s "$work/after" ]'
    cmp -s "$work/before" "$work/after" || fail "stty -g $(cat "$work/after"), want $(cat "$work/before")"
    given_back "ended by $how"
  fi
  stop_writer
  cleanup
}

side_by_side "the five ways to end" round ESC TERM INT C-c hang-up
echo "long read: a file grown without end under the pager is read as it was; ESC, SIGTERM, SIGINT, Ctrl+C and a hang-up each ended the run at once"
