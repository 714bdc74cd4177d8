#!/bin/sh
# pelvan37 --resume on the terminal host in an 80x25 tmux: a run ends a page past where --line
# put it, and the next --resume run opens at that page; stored places that do not fit (garbage,
# a folder, unreadable, another issue's) are ignored with one line each and the reader starts;
# a run without --resume touches nothing in the state folder (strace), one with it does;
# --find opens at the first match with its line on the third row; and in a document of the
# issue's size but 10,000 lines --line 9000 reaches line 9,000.
# usage: resume.sh PELVAN37 PELVAN37-SIM DATAFILE CP437-TABLE
bin=$1 sim=$2 data=$3 glyphs=$4
. "$(dirname "$0")/../terminal/lib.sh"
setup
state=$work/state
place=$state/pelvan37/place

status_number() { screen | sed -n 25p | cut -c2-6 | tr -d ' '; }
# A fresh session running the reader with the arguments given, the state folder set.
run_reader() {
  rm -f "$work/status" "$work/after"
  start 80 25 "$(reader_command XDG_STATE_HOME="$state" "$bin" "$@" 2\>err)"
  wait_banner
}
# The reader at the page, Esc, the farewell, a key: the end.
leave() {
  keys Escape
  wait_banner
  keys Enter
  expect_end 0
}

run_reader --resume --line 2327
keys Enter
wait_for '2327 *<-Line'
keys PgDn
wait_for '2351 *<-Line'
leave
[ ! -s "$work/err" ] || fail "the first --resume run said: $(cat "$work/err")"
grep -qx 'line 2351' "$place" || fail "the stored place: $(cat "$place")"
ls "$state/pelvan37" | grep -vqx place && fail "a scratch file left beside the place: $(ls "$state/pelvan37")"

run_reader --resume
keys Enter
wait_for '2351 *<-Line'
row1=$(screen | sed -n 1p)
leave
# The page is the one the first run ended on, row for row.
run_reader --line 2351
keys Enter
wait_for '2351 *<-Line'
[ "$(screen | sed -n 1p)" = "$row1" ] || fail "--resume opened another page than --line 2351"
leave

# Places that do not fit: one line each, and the reader starts (here with nothing to draw on).
detached() {
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u PELVAN37_HOST XDG_STATE_HOME="$state" HOME="$work/home" \
    timeout 10 setsid -w "$bin" "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  set -e
}
good=$(cat "$place")
for broken in garbage folder unreadable 'another issue' 'past its end'; do
  rm -rf "$place"
  case $broken in
    garbage) printf 'pelvan37 place\nsize x\n' > "$place"; why='is not a stored place' ;;
    folder) mkdir "$place"; why='is not a file' ;;
    unreadable) ln -s place "$place"; why='cannot be read (Too many levels of symbolic links)' ;;
    'another issue') printf '%s\n' "$good" | sed 's/^size .*/size 1000/' > "$place"; why='is for an issue of another size' ;;
    'past its end') printf '%s\n' "$good" | sed 's/^line .*/line 99999/' > "$place"; why='is not a stored place' ;;
  esac
  detached --resume
  [ "$(grep -c -- --resume "$work/err")" -eq 1 ] && head -1 "$work/err" | grep -qxF "pelvan37: --resume: $place $why; ignored" ||
    fail "a place that is $broken: $(cat "$work/err")"
  tail -1 "$work/err" | grep -q 'no terminal to draw on' || fail "a place that is $broken: the reader did not start: $(cat "$work/err")"
done
rm -rf "$place"

# Without --resume nothing is looked for there, nor made; with it, the place is looked for.
if command -v strace >/dev/null 2>&1; then
  mkdir -p "$work/home"
  detached_traced() {
    set +e
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u PELVAN37_HOST XDG_STATE_HOME="$state" HOME="$work/home" \
      strace -f -qq -e trace=%file -o "$work/trace" "$bin" "$@" </dev/null >/dev/null 2>&1)
    set -e
  }
  detached_traced --line 2327
  grep -q -e "$state" -e "$work/home" "$work/trace" && fail "a run without --resume touched: $(grep -e "$state" -e "$work/home" "$work/trace")"
  detached_traced --resume
  grep -q "$place" "$work/trace" || fail "strace saw no look for the place: the check above proves nothing"
else
  echo "strace is not installed: the run without --resume is not traced"
fi

# --find: the first match, its line on the third row, once the title ends.
rm -f "$work/status" "$work/after"
# The first line that holds it as --text reads the issue, two rows below the page's top.
match=$(cd "$work" && "$bin" --text | python3 -c 'import sys; print(next(n for n, l in enumerate(sys.stdin) if "brickwork" in l[:79].lower()))')
start 80 25 "$(reader_command "$bin" --find Brickwork 2\>err)"
wait_banner
keys Enter
wait_for "$((match - 2 + 23)) *<-Line"
screen | sed -n 3p | grep -q "Brickwork" || fail "--find Brickwork: the third row is '$(screen | sed -n 3p)'"
leave

# A document of the issue's size and 10,000 lines: --line 9000 reaches line 9,000.
mkdir "$work/long"
python3 - "$(wc -c < "$data")" "$work/long/Pelvan37.Dat" <<'PY'
import sys
size, out = int(sys.argv[1]), sys.argv[2]
width, extra = divmod(size - 2 * 10000, 10000)
open(out, "wb").write("".join(f"row {n:05d} ".ljust(width + (n < extra), ".") + "\r\n" for n in range(10000)).encode())
PY
rm -f "$work/status" "$work/after"
start 80 25 "cd long && $(reader_command "$bin" --line 9000 2\>../err)"
wait_banner
keys Enter
wait_for '9000 *<-Line'
screen | sed -n 24p | grep -q '^row 09000 ' || fail "--line 9000: the bottom row is '$(screen | sed -n 24p)'"
echo "resume: ok"
