#!/bin/sh
# pelvan37 started from a folder without the data file, in an 80x25 tmux: the failure banner,
# then after a key the shell's screen again with one line on standard error saying why, exit
# status 1, the terminal settings as before, and the key that ended the banner not left over
# for the shell.
# usage: first_run.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE DATA-FOLDER
bin=$1 sim=$2 data=$3 glyphs=$4 folder=$5
. "$(dirname "$0")/lib.sh"
setup
# A copy of the program, away from the issue the build stages in its data folder.
alone_copy "$bin" "$folder"
bin=$alone folder=$alone_folder
rm "$work/Pelvan37.Dat"
here=$(cd "$work" && pwd -P)

start 100 25 "stty -g > before; printf 'shell before\n'; sh -c 'echo \$\$ > pid; exec env PELVAN37_HOST=terminal $bin'; echo \$? > status; stty -g > after; timeout --foreground 1 head -c 1 > leftover; echo done > checked; sleep 600"
wait_banner
want="pelvan37: Pelvan37.Dat not found in $here (nor in $folder)"
# While the banner runs, its reason is already in the terminal's title.
i=0
until [ "$(title)" = "pelvan37 - ${want#pelvan37: }" ]; do
  i=$((i + 1)); [ $i -le 50 ] || fail "the title during the failure banner: $(title)"
  sleep 0.1
done
keys Enter
expect_end 1
wait_file "$work/checked" 5
[ -s "$work/leftover" ] && fail "the key that ended the banner reached the shell"
tmux -L "$sock" capture-pane -p -J -t t | sed '/^$/d' > "$work/shown"
advice="pelvan37: Start pelvan37 in a folder that holds the issue, or reinstall it: the issue ships as $folder/Pelvan37.Dat."
printf 'shell before\n%s\n%s\n' "$want" "$advice" > "$work/want"
cmp -s "$work/want" "$work/shown" || { diff "$work/want" "$work/shown" >&2 || true; fail "the shell's screen after the run"; }

# A data file that cannot be opened: the program's own message on standard output, then one
# line on standard error with the operation, the file and the reason. Root opens any file, so
# root runs the reader as nobody.
as=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null && as="setpriv --reuid=nobody --regid=nogroup --clear-groups" || as=none
fi
chmod 755 "$work"
# nobody must reach the program and the folder: a tree below root's own home is closed to it.
if [ -n "$as" ] && [ "$as" != none ] && ! $as sh -c 'test -x "$1" && test -x "$2"' sh "$bin" "$work"; then
  echo "nobody cannot reach $bin or $work: the unreadable data file is not tried"
  as=none
fi
if [ "$as" != none ]; then
  new_server
  cp "$data" "$work/Pelvan37.Dat"
  chmod 000 "$work/Pelvan37.Dat"
  chmod 755 "$work"
  rm -f "$work/status" "$work/checked"
  start 100 25 "printf 'shell before\n'; $as env PELVAN37_HOST=terminal $bin; echo \$? > status; echo done > checked; sleep 600"
  wait_banner
  keys Enter
  wait_file "$work/checked" 10
  [ "$(cat "$work/status")" = 5 ] || fail "exit status $(cat "$work/status") for an unreadable data file, not 5"
  tmux -L "$sock" capture-pane -p -J -t t | sed '/^$/d' > "$work/shown"
  sed -n 2p "$work/shown" | grep -q '^Runtime error 005 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$' || fail "no run-time error message: $(cat "$work/shown")"
  [ "$(sed -n 3p "$work/shown")" = "pelvan37: cannot open $here/Pelvan37.Dat: Permission denied (DOS error 5)" ] ||
    fail "no reason below the run-time error: $(cat "$work/shown")"
  sed -n 4p "$work/shown" | grep -q "^pelvan37: Check that the issue can still be read .*; reinstall pelvan37 to put back the issue that ships as $folder/Pelvan37.Dat\.$" ||
    fail "no advice below the reason: $(cat "$work/shown")"
  [ "$(wc -l <"$work/shown")" -eq 4 ] || fail "more than the three lines after the run: $(cat "$work/shown")"
fi
echo "first run: ok"
