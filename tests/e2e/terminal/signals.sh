#!/bin/sh
# pelvan37 on the terminal host ended from outside: SIGTERM during the title banner and during
# the pager, SIGHUP in the pager, and Ctrl+C (the break key) in the pager and during the
# start-up check of an executable grown to 20 GB (sparse), which reads its whole file. Each time
# the shell gets its screen and its terminal settings back.
# usage: signals.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/lib.sh"

run_case() {  # $1 where (banner|pager), $2 how (a signal name, or ctrl-c), $3 the exit status
  setup
  start 80 25 "$(reader_command "$bin")"
  wait_banner
  if [ "$1" = pager ]; then
    keys Enter
    wait_for '<-Line'
  fi
  wait_file "$work/pid"
  if [ "$2" = ctrl-c ]; then keys C-c; else kill -s "$2" "$(cat "$work/pid")"; fi
  expect_end "$3"
  screen | LC_ALL=C grep -q "$braille" && fail "the banner is still on the screen after $2 in the $1"
  tmux -L "$sock" kill-server
  rm -rf "$work"
  trap - EXIT
  echo "$2 during the $1: ok"
}

# Ctrl+C while the executable checks its own file: it acts as in any read, at once (the bound is
# loose; the whole check would take ten seconds or more).
setup
cp "$bin" "$work/grown"
truncate -s 20G "$work/grown"
start 80 25 "$(reader_command "$work/grown")"
wait_file "$work/pid"
sleep 0.5
[ -e "$work/status" ] && fail "the grown executable's check ended before Ctrl+C"
began=$(date +%s%N)
keys C-c
wait_file "$work/status" 10
took=$((($(date +%s%N) - began) / 1000000))
[ "$took" -lt 2000 ] || fail "Ctrl+C during the check of a 20 GB executable took $took ms"
expect_end 255
tmux -L "$sock" kill-server
rm -rf "$work"
trap - EXIT
echo "ctrl-c during the self-check of a 20 GB executable: ok ($took ms)"

run_case banner TERM 143
run_case pager TERM 143
run_case pager HUP 129
run_case pager ctrl-c 255
