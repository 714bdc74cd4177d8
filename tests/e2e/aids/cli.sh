#!/bin/sh
# pelvan37's reading aids that start no host: --contents lists the 18 articles, --text is the
# issue converted on its own here (Python and the glyph table), a failed data check refuses
# --text as a run refuses, and bad --line and --article values are told, never a crash.
# usage: cli.sh PELVAN37 DATAFILE CP437-TABLE DATA-FOLDER
bin=$1 data=$2 glyphs=$3 folder=$4
. "$(dirname "$0")/../lib/harness.sh"
make_work aids
mkdir "$work/issue" "$work/empty" "$work/short"
cp "$data" "$work/issue/pelvan37.dat"  # any case, as a run finds it
head -c 1000 "$data" > "$work/short/Pelvan37.Dat"
# Runs pelvan37 in folder $1 with the rest as arguments, no terminal, no display; sets
# $status and leaves its output in $work/out and $work/err.
detached() {
  dir=$1; shift
  set +e
  (cd "$work/$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u PELVAN37_HOST timeout 10 setsid -w "$bin" "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  set -e
}

detached issue --contents
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "--contents: status $status, $(cat "$work/err")"
[ "$(wc -l < "$work/out")" -eq 18 ] || fail "--contents lists $(wc -l < "$work/out") lines, want 18"
grep -qx ' 8   2327  Demo Reviews' "$work/out" || fail "--contents has no line for article 8, Demo Reviews at 2327"
grep -vqE '^ ?[0-9]+  +[0-9]+  [^ ].*[^ ]$' "$work/out" && fail "--contents: a line is not 'K  LINE  TITLE'"
awk '{ if ($1 != NR) exit 1 }' "$work/out" || fail "--contents: the articles are not numbered 1, 2, ..."
detached empty --contents  # the table is built in: it needs no data file
[ "$status" -eq 0 ] && [ "$(wc -l < "$work/out")" -eq 18 ] || fail "--contents without a data file: $status"

detached issue --text
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "--text: status $status, $(cat "$work/err")"
python3 - "$data" "$glyphs" "$work/out" <<'PY' || fail "--text is not the issue as text"
import sys
data, glyphs, got = sys.argv[1:]
shown = {}
for row in open(glyphs, encoding="utf-8"):
    if row.startswith("#") or not row.strip():
        continue
    code, scalar = row.split()[:2]
    shown[int(code, 16)] = chr(int(scalar[2:], 16))
shown[0x00] = shown[0xFF] = " "
raw = open(data, "rb").read()
raw = raw[: raw.index(b"\x1a")] if b"\x1a" in raw else raw
want = "\n".join("".join(shown[b] for b in line) for line in raw.split(b"\r\n"))
text = open(got, "rb").read().decode("utf-8")
if not want.endswith("\n"):
    want += "\n"
if text != want:
    for n, (a, b) in enumerate(zip(text.splitlines(), want.splitlines())):
        if a != b:
            sys.exit(f"line {n}: {a!r} != {b!r}")
    sys.exit(f"{len(text.splitlines())} lines, want {len(want.splitlines())}")
PY

# A failed data check: the run's reason on standard error, exit status 1, nothing on stdout.
# (A copy of the program, away from the issue the build stages in its data folder.)
alone_copy "$bin" "$folder"
built=$bin bin=$alone
detached empty --text
bin=$built
[ "$status" -eq 1 ] && [ ! -s "$work/out" ] || fail "--text without the issue: status $status"
printf '%s\n' "pelvan37: Pelvan37.Dat not found in $work/empty (nor in $alone_folder)" \
  "pelvan37: Start pelvan37 in a folder that holds the issue, or reinstall it: the issue ships as $alone_folder/Pelvan37.Dat." > "$work/want"
cmp -s "$work/want" "$work/err" || fail "--text without the issue: $(cat "$work/err")"
detached short --text
[ "$status" -eq 1 ] && [ ! -s "$work/out" ] || fail "--text with a short issue: status $status"
grep -qx "pelvan37: $work/short/Pelvan37.Dat has 1,000 bytes; this build reads the [0-9,]*-byte issue" "$work/err" || fail "--text with a short issue: $(cat "$work/err")"
grep -qx "pelvan37: Remove that file, or start pelvan37 in another folder, to read the issue that ships as $folder/Pelvan37.Dat; reinstall pelvan37 if that one is missing too." "$work/err" ||
  fail "--text with a short issue gives no advice: $(cat "$work/err")"

# The line rule and the code page in Python (tools/make-contents.py, which makes the built-in
# contents) and in the program (--text) read documents of the issue's size alike: CR alone, LF
# alone, CR CR LF, the blank codes 00h and FFh, control glyphs, a Ctrl-Z with bytes after it,
# a last line without CR.
size=$(wc -c < "$data")
tool="$(dirname "$0")/../../../tools/make-contents.py"
mkdir "$work/rule"
for case in 'a\rb\r\nc\nd\r\r\ne' '\000\377\001\037\t|\r\n\033[1m' 'x\r\n\032y\r\n' 'tail without CR'; do
  python3 - "$case" "$size" "$work/rule/Pelvan37.Dat" <<'PY'
import sys
case, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
head = case.encode().decode("unicode_escape").encode("latin-1")
body = (b"\xb0\xb1\xb2 line of the issue\r\n" * (size // 20))[: size - 2 * len(head)]
open(out, "wb").write((head + body + head)[:size])
PY
  detached rule --text
  [ "$status" -eq 0 ] || fail "--text on '$case': status $status, $(cat "$work/err")"
  python3 "$tool" --text "$work/rule/Pelvan37.Dat" "$glyphs" > "$work/python-text"
  cmp -s "$work/out" "$work/python-text" || fail "--text and make-contents.py read '$case' differently"
done

# A document of the issue's size but of other lines: go-to, find and --contents use it, not
# the issue built in; one of more lines than the pager takes is refused by --text too.
lines_of_size() {
  python3 - "$1" "$size" "$2" <<'PY'
import sys
lines, size, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
width, extra = divmod(size - 2 * lines, lines)
rows = [(f"row {n:05d} " + "." * width)[: width + (n < extra)] for n in range(lines)]
data = "".join(r + "\r\n" for r in rows).encode()
assert len(data) == size
open(out, "wb").write(data)
PY
}
mkdir "$work/long" "$work/longer"
lines_of_size 10000 "$work/long/Pelvan37.Dat"
lines_of_size 15002 "$work/longer/Pelvan37.Dat"
detached long --line 9000 --find 'row 09500'
grep -q -- '--line\|--find' "$work/err" && fail "--line 9000 in a document of 10,000 lines: $(cat "$work/err")"
detached long --line 12000
head -1 "$work/err" | grep -qx "pelvan37: --line: line 12000 is past the last line (lines 0 to 9,999); going to the last page" || fail "--line 12000: $(cat "$work/err")"
detached long --contents
[ "$status" -eq 0 ] && [ ! -s "$work/out" ] && grep -qx "pelvan37: --contents: Pelvan37.Dat lists no articles" "$work/err" || fail "--contents of a document without contents: $status, $(cat "$work/err")"
detached longer --text
[ "$status" -eq 1 ] && [ ! -s "$work/out" ] || fail "--text on 15,002 lines: status $status"
[ "$(cat "$work/err")" = "pelvan37: Pelvan37.Dat: File Has More Than 15,001 Lines" ] || fail "--text on 15,002 lines: $(cat "$work/err")"
detached issue --find 'nowhere in the issue at all'
tail -1 "$work/err" | grep -qx 'pelvan37: --find: "nowhere in the issue at all" is not in the issue (a line.s first 79 characters)' || fail "--find without a match: $(cat "$work/err")"

# Standard output closed: nothing can be written, and --text says so and fails.
set +e
(cd "$work/issue" && "$bin" --text >&- 2>"$work/err"); status=$?
set -e
[ "$status" -eq 1 ] && grep -qx "pelvan37: standard output is closed: nothing written" "$work/err" || fail "--text >&-: status $status, $(cat "$work/err")"

# Bad values are told in one line each and the reader starts as usual (here it has nothing to
# draw on, which is the next line).
for value in abc -3 999999 ''; do
  detached issue --line "$value"
  [ "$status" -eq 1 ] || fail "--line '$value': status $status"
  [ "$(grep -c -- --line "$work/err")" -eq 1 ] && head -1 "$work/err" | grep -q "^pelvan37: --line: .*line" || fail "--line '$value': $(cat "$work/err")"
  tail -1 "$work/err" | grep -q 'no terminal to draw on' || fail "--line '$value' did not start the reader: $(cat "$work/err")"
done
detached issue --line=2327 --article 19
head -1 "$work/err" | grep -qx "pelvan37: --article: there is no article 19 (articles 1 to 18); ignored" || fail "--article 19: $(cat "$work/err")"
# An option where --line's value should be is read as itself, not swallowed as a bad number.
detached issue --line --article 19
head -1 "$work/err" | grep -qx "pelvan37: --line: needs a line number (lines 0 to [0-9,]*); ignored" &&
  sed -n 2p "$work/err" | grep -qx "pelvan37: --article: there is no article 19 (articles 1 to 18); ignored" ||
  fail "--line --article 19: $(cat "$work/err")"
detached issue --line 2327
grep -q -- --line "$work/err" && fail "--line 2327 told something: $(cat "$work/err")"
# A value is echoed printable and cut short, whatever it holds.
detached issue --line "$(printf '\033]0;\a%0100d' 7)" --article "$(printf '%0100000d' 0)x"
head -1 "$work/err" | grep -qx "pelvan37: --line: '?\]0;?0\{35\}'\.\.\. is not a line number (lines 0 to 4,745); ignored" || fail "an escape in --line: $(head -1 "$work/err" | cat -A)"
[ "$(sed -n 2p "$work/err" | wc -c)" -lt 200 ] || fail "a value of 100,000 characters is echoed whole"
echo "aids cli: ok"
