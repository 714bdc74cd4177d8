#!/bin/sh
# The find prompt and the help in pelvan37's window under Xvfb: `/` at the title ends it as any
# key; `/` draws the prompt over the status row alone, Esc takes it away and the picture is the
# page's again, pixel for pixel; `?` and F1 draw the help over the page and a key closes it,
# reaching nothing; Enter finds, the match inverted until the next key, and the page is the one
# --line shows for the same place (in a run beside it); `n` then `N` come back to it; a text
# nowhere in the issue is said in the window's title, briefly; the farewell ends with `/`.
# usage: overlay_window.sh PELVAN37 DATAFILE
set -eu
bin=$1
data=$2
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
. "$(dirname "$0")/../lib/harness.sh"
make_work overlay-window
. "$(dirname "$0")/../lib/xvfb.sh"
. "$(dirname "$0")/find_lib.sh"
command -v compare >/dev/null || { echo "ImageMagick is missing"; exit 77; }
at_exit '[ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null'
fail_detail() { xvfb_detail; }

start_xvfb 1280x1024x24
mkdir "$work/run"
cp "$data" "$work/run/Pelvan37.Dat"
(cd "$work/run" && "$bin" --text) > "$work/text" || fail "--text"

# Starts pelvan37 in its window (arguments $@), its exit status in $work/rc; its notes stay
# 0.8 s instead of 2.5 (the bound a test may shorten), so that the test sees one go sooner.
launch() {
  rm -f "$work/rc" "$work/pid"
  (
    cd "$work/run"
    PELVAN37_HOST=window PELVAN37_TEST_NOTE_MS=800 timeout 120 "$bin" "$@" >"$work/stdout" 2>"$work/stderr" &
    echo $! >"$work/pid"
    rc=0; wait $! || rc=$?
    echo $rc >"$work/rc"
  ) </dev/null >/dev/null 2>&1 &
  wait_for_window
}
name() { t xdotool getwindowname "$wid"; }
# shot FILE: the window's picture (PPM: no compression to spend time on).
shot() { t import -window "$wid" "$1" 2>/dev/null; }
# The pixels in which two shots differ, and the box they lie in (WxH+X+Y).
differ() { t compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
changed_box() { t convert "$1" "$2" -compose difference -composite -trim -format '%wx%h+%X+%Y' info: 2>/dev/null; }
# settled FILE: a shot, the same twice in a row (a key may still be on its way).
settled() { shot "$work/a.ppm" && sleep 0.2 && shot "$1" && [ "$(differ "$work/a.ppm" "$1")" = 0 ]; }
# same_as FILE: the window settles on the picture in FILE.
same_as() { wait_until "settled '$work/now.ppm' && [ \"\$(differ '$1' '$work/now.ppm')\" = 0 ]" 5 "the picture of $1"; }

# The same place by --line, in a run beside this one on an X server of its own: once this run has
# found its page (found.ppm, then found.ready), the same picture.
top=$(page_top "$(find_line brickwork 0 f)")
found=$work/found.ppm ready=$work/found.ready
line_run() {
  work=$work/line fail_context="--line" xvfb=""
  trap 'set +e; [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null; xvfb_end' EXIT
  trap 'exit 1' INT TERM HUP
  mkdir -p "$work/run"
  cp "$data" "$work/run/Pelvan37.Dat"
  start_xvfb 1280x1024x24
  launch --line $((top + 23))
  shows_within banner 10 || fail "the title never showed"
  press Return
  wait_until '[ -e "$ready" ]' 60 "the first run to find its page"
  same_as "$found"
  press Escape
  shows_within banner 5 || fail "the farewell never showed"
  press Return
  ended_within 5 || fail "the run did not end"
}
( line_run ) &
line_pid=$!
at_exit 'kill "$line_pid" 2>/dev/null'

# The text screen's box in the window: 4:3, letterboxed; row R (1-25) spans its y range.
launch
eval "$(t xdotool getwindowgeometry --shell "$wid")"
box_w=$WIDTH box_h=$((WIDTH * 3 / 4))
[ "$box_h" -le "$HEIGHT" ] || { box_h=$HEIGHT; box_w=$((HEIGHT * 4 / 3)); }
box_y=$(((HEIGHT - box_h) / 2))
row_top() { echo $((box_y + ($1 - 1) * box_h / 25)); }

shows_within banner 10 || fail "the title never showed"
press slash  # the title ends, as with any key
green() { t convert "$1" -fill black +opaque '#00AA00' -fill white -opaque '#00AA00' -format '%[fx:int(mean*w*h+0.5)]' info:; }
wait_until 'settled "$work/page.ppm" && [ "$(green "$work/page.ppm")" -ge 2000 ]' 15 "the first page"

# The prompt, over the status row only; Esc takes it away.
press slash
for key in b r i c k; do press "$key"; done
wait_until 'settled "$work/prompt.ppm" && [ "$(differ "$work/page.ppm" "$work/prompt.ppm")" -gt 500 ]' 5 "the prompt"
box=$(changed_box "$work/page.ppm" "$work/prompt.ppm")
y=${box##*+}
[ "$y" -ge "$(($(row_top 25) - 2))" ] || fail "the prompt changed the picture above the status row ($box)"
press Escape
same_as "$work/page.ppm"

# The help over the page; any key closes it and reaches nothing.
for opening in question F1; do
  press "$opening"
  wait_until 'settled "$work/help.ppm" && [ "$(differ "$work/page.ppm" "$work/help.ppm")" -gt 20000 ]' 5 "the help ($opening)"
  press Next  # PgDn, had it reached the pager
  same_as "$work/page.ppm"
done

# A find: the page --line shows for the same place, the match inverted on its third row until
# the next key (z, which the pager ignores).
press slash
for key in b r i c k w o r k Return; do press "$key"; done
wait_until 'settled "$work/found-marked.ppm" && [ "$(differ "$work/page.ppm" "$work/found-marked.ppm")" -gt 20000 ]' 5 "the page found"
press z
wait_until 'settled "$work/found.ppm" && [ "$(differ "$work/found.ppm" "$work/found-marked.ppm")" -gt 0 ]' 5 "the mark to go"
touch "$ready"
box=$(changed_box "$work/found.ppm" "$work/found-marked.ppm")
y=${box##*+} h=${box#*x}
h=${h%%+*}
[ "$y" -ge "$(($(row_top 3) - 2))" ] && [ $((y + h)) -le "$(($(row_top 4) + 2))" ] || fail "the mark is not on the third row ($box)"
press n
wait_until 'settled "$work/next.ppm" && [ "$(differ "$work/found.ppm" "$work/next.ppm")" -gt 20000 ]' 5 "the next match"
press N
press z
same_as "$work/found.ppm"

# Nowhere in the issue: said in the title, briefly.
press slash
for key in z q x j q Return; do press "$key"; done
wait_until '[ "$(name)" = "Vosk Pelvane-Dorix #37 - Not found: zqxjq" ]' 5 "the note in the title"
wait_until '[ "$(name)" = "Vosk Pelvane-Dorix #37" ]' 6 "the title back"
same_as "$work/found.ppm"

# The farewell ends with `/` as with any key.
press Escape
shows_within banner 5 || fail "the farewell never showed"
press slash
ended_within 5 || fail "the farewell did not end with /"
[ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"

wait "$line_pid" || fail "the run with --line failed (see above)"
echo "overlay_window: ok"
