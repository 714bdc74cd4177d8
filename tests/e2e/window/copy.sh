#!/bin/sh
# Copy in pelvan37's window under Xvfb: a drag over two rows of the first page puts their text,
# UTF-8, in the clipboard and the primary selection, and shows the cells inverted; a drag that
# starts mid-row copies from that cell on; a click without a drag takes the inversion away.
# Requests the reader cannot answer (a requestor gone, one that never was, a property with no
# name) cost it nothing: it goes on, and the next paste gets the text.
# usage: copy.sh PELVAN37 DATAFILE REQUESTOR
set -eu
bin=$1
data=$2
requestor=$3
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
case $requestor in /*) ;; *) requestor=$(pwd)/$requestor ;; esac
. "$(dirname "$0")/../lib/harness.sh"
make_work copy
. "$(dirname "$0")/../lib/xvfb.sh"
command -v xclip >/dev/null || { echo "xclip is missing"; exit 77; }
at_exit '[ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null'
fail_detail() { xvfb_detail; }

start_xvfb 1280x1024x24
mkdir "$work/run"
cp "$data" "$work/run/Pelvan37.Dat"
# The rows' text as the first page shows them: lines 0-23 of the issue, blanks at the end left out.
(cd "$work/run" && "$bin" --text) | head -24 | sed 's/ *$//' > "$work/page"

(
  cd "$work/run"
  PELVAN37_HOST=window timeout 60 "$bin" >"$work/stdout" 2>"$work/stderr" &
  echo $! >"$work/pid"
  wait $! || true
) </dev/null >/dev/null 2>&1 &
window_up() { wid=$(t xdotool search --onlyvisible --name '^Vosk Pelvane-Dorix #37$' 2>/dev/null | head -n 1) && [ -n "$wid" ]; }
wait_until window_up 10 "a window titled 'Vosk Pelvane-Dorix #37'"
shows_within banner 10 || fail "the title never showed"
t xdotool windowfocus "$wid" 2>/dev/null || true
t xdotool key --clearmodifiers Return

# The window's place and size; the 4:3 text screen is letterboxed in it, 80x25 cells.
eval "$(t xdotool getwindowgeometry --shell "$wid")"
box_w=$WIDTH box_h=$((WIDTH * 3 / 4))
[ "$box_h" -le "$HEIGHT" ] || { box_h=$HEIGHT; box_w=$((HEIGHT * 4 / 3)); }
box_x=$((X + (WIDTH - box_w) / 2)) box_y=$((Y + (HEIGHT - box_h) / 2))
# The screen point at the middle of cell (column, row), both 1-based.
cell_x() { echo $((box_x + (2 * $1 - 1) * box_w / 160)); }
cell_y() { echo $((box_y + (2 * $1 - 1) * box_h / 50)); }

# Pixels of pure white in a shot of the window: the status row's white letters, and black cells
# inverted.
white() {
  t import -window "$wid" "$work/shot.png" 2>/dev/null || { echo 0; return; }
  t convert "$work/shot.png" -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}
drag() {  # from cell ($1, $2) to cell ($3, $4)
  t xdotool mousemove "$(cell_x "$1")" "$(cell_y "$2")" mousedown 1
  t xdotool mousemove "$(cell_x $(( ($1 + $3) / 2 )))" "$(cell_y "$4")"
  t xdotool mousemove "$(cell_x "$3")" "$(cell_y "$4")" mouseup 1
}
# Waits until what selection $1 holds is the file $2.
holds() { t xclip -o -selection "$1" > "$work/got" && printf '\n' >> "$work/got" && cmp -s "$work/got" "$2"; }
clipboard_is() {
  if ! (wait_until "holds $1 '$2'" 5 "the $1 selection" 2>/dev/null); then
    diff "$2" "$work/got" >&2 || true
    fail "the $1 selection is not the rows' text"
  fi
}

# The first page, as it stays: the banner has white dots too, and on a loaded machine a shot can
# still catch the page being drawn, or the key may not have reached the window yet (sent again:
# the pager ignores Return).
green() {
  t import -window "$wid" "$work/shot.png" 2>/dev/null || { echo 0; return; }
  t convert "$work/shot.png" -fill black +opaque '#00AA00' -fill white -opaque '#00AA00' -format '%[fx:int(mean*w*h+0.5)]' info:
}
settled_page() {
  [ "$(green)" -ge 2000 ] || { t xdotool key --clearmodifiers Return; return 1; }
  page_white=$(white); sleep 0.3; [ "$page_white" -gt 0 ] && [ "$(white)" -eq "$page_white" ]
}
wait_until settled_page 15 "the first page, settled"
sed -n 3,4p "$work/page" > "$work/want"
drag 1 3 80 4
clipboard_is clipboard "$work/want"
clipboard_is primary "$work/want"
[ "$(white)" -gt $((page_white + 10000)) ] || fail "the selected cells are not shown inverted"

# A box (rows 14 to 20 frame the magazine's name in double lines): each row's text as --text
# gives it, the blanks after its last glyph left out, the rows joined by LF.
sed -n 14,20p "$work/page" > "$work/want"
grep -q '╔' "$work/want" || fail "rows 14 to 20 of the first page hold no box"
drag 1 14 80 20
clipboard_is clipboard "$work/want"
clipboard_is primary "$work/want"

# From column 10 of row 6 to column 5 of row 7, in reading order.
python3 -c '
import sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")
sys.stdout.write(rows[5][9:] + "\n" + rows[6][:5].rstrip() + "\n")' "$work/page" > "$work/want"
drag 10 6 5 7
clipboard_is clipboard "$work/want"

t xdotool mousemove "$(cell_x 40)" "$(cell_y 12)" click 1
wait_until '[ "$(white)" -eq "$page_white" ]' 5 "a click to take the selection away"
clipboard_is clipboard "$work/want"  # a click copies nothing
for mode in destroyed bogus bogus-property; do
  t "$requestor" "$mode" || fail "the requestor ($mode) could not ask the reader"
  clipboard_is clipboard "$work/want"  # answered after the request it could not answer
  kill -0 "$(cat "$work/pid")" 2>/dev/null || fail "the reader ended on a request from a requestor ($mode)"
done
grep -q "X Error" "$work/stderr" && fail "an X error reached standard error"
echo "ok: a drag copies the rows' text to the clipboard and the primary selection; a click clears it; requests that cannot be answered cost nothing"
