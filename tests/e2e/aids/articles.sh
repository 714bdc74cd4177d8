#!/bin/sh
# pelvan37 --line on the terminal host in an 80x25 tmux: for each article of --contents, the
# line that puts its heading on the top row does so once the key that ends the title is
# pressed, the status row reading that line, and the terminal is never asked for mouse reports
# (its own selection copies); a line past the end shows the last page and says so; and --text
# refuses a folder without the issue with the very line and status a run gives.
# usage: articles.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/../terminal/lib.sh"
setup

# Row 1 and row 25 of the screen; the status row's number.
row() { screen | sed -n "$1p"; }
status_number() { row 25 | cut -c2-6 | tr -d ' '; }
# A fresh session running the reader with the arguments given, stderr in $work/err.
run_reader() {
  rm -f "$work/status" "$work/after"
  start 80 25 "$(reader_command "$bin" "$@" 2\>err)"
  wait_banner
}

"$bin" --contents > "$work/contents" || fail "--contents"
[ "$(wc -l < "$work/contents")" -eq 18 ] || fail "--contents lists $(wc -l < "$work/contents") articles"
# The articles' readers side by side, one session each in a folder of its own, on one server:
# the first in the session "t" (which a failure shows), article K's in "aK".
session() { if [ "$1" = 1 ]; then echo t; else echo "a$1"; fi; }
pane() { tmux_do capture-pane -p -t "$(session "$1")"; }
k=0
while read -r number_given line title; do
  k=$((k + 1))
  [ "$number_given" = "$k" ] || fail "--contents numbers article $k as $number_given"
  mkdir "$work/a$k"
  cp "$work/Pelvan37.Dat" "$work/a$k/"
  command="$(reader_command "$bin" --line $((line + 23)) 2\>err)"
  if [ "$k" = 1 ]; then tmux_session 80 25 "$command" "$work/a1"
  else tmux_do new-session -d -s "a$k" -x 80 -y 25 -c "$work/a$k" "$command"; fi
done < "$work/contents"
k=0
while read -r number_given line title; do
  k=$((k + 1))
  fail_context="article $k"
  wait_until 'pane $k | LC_ALL=C grep -q "$braille"' 10 "the title"
  tmux_do send-keys -t "$(session $k)" Enter
done < "$work/contents"
k=0
while read -r number_given line title; do
  k=$((k + 1))
  number=$(printf '%02d' "$k")
  want=$((line + 23))
  fail_context="article $number"
  wait_until 'pane $k | LC_ALL=C grep -q -- "░ $number ░.*$title"' 10 "its heading"
  pane "$k" | sed -n 1p | grep -q "^█▓▒░ $number ░▒▓█  $title " || fail "the top row is '$(pane "$k" | sed -n 1p)'"
  shown=$(pane "$k" | sed -n 25p | cut -c2-6 | tr -d ' ')
  [ "$shown" = "$want" ] || fail "the status row reads $shown, want $want"
  # The terminal keeps its own selection: the reader asks for no mouse reports.
  [ "$(tmux_do display-message -p -t "$(session "$k")" '#{mouse_any_flag}')" = 0 ] || fail "the reader asked the terminal for mouse reports"
done < "$work/contents"
fail_context=""

run_reader --article 18
keys Enter
wait_for '░ 18 ░'
row 2 | grep -q "^█▓▒░ 18 ░▒▓█" || fail "--article 18: the second row is '$(row 2)'"
row 1 | grep -q "^▄▄▄▄" || fail "--article 18: the heading's upper stripe is not on the top row: '$(row 1)'"

run_reader --line 999999
keys Down  # the title's key is the user's: it acts first, then the go-to
wait_for '4745 *<-Line'
keys Escape
wait_banner
keys Enter
expect_end 0
grep -qx "pelvan37: --line: line 999999 is past the last line (lines 0 to 4,745); going to the last page" "$work/err" ||
  fail "--line 999999 said: $(cat "$work/err")"

# Without the issue (here; an installed copy would be found, and there is nothing to compare):
# the run's failure banner, then its reason on stderr; --text says the same and ends the same.
mv "$work/Pelvan37.Dat" "$work/issue"
set +e
(cd "$work" && "$bin" --text >/dev/null 2>"$work/err-text"); text_status=$?
set -e
if [ "$text_status" -ne 0 ]; then
  run_reader
  keys Enter
  wait_file "$work/status" 10
  [ "$(cat "$work/status")" = "$text_status" ] || fail "--text ended with $text_status, a run with $(cat "$work/status")"
  cmp -s "$work/err" "$work/err-text" || fail "--text said '$(cat "$work/err-text")', a run '$(cat "$work/err")'"
fi
echo "articles: ok"
