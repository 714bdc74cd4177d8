#!/bin/sh
# The simulator as a command: snapshots on disk, the seal, addr2line on the error location,
# scripts from standard input, and its exit statuses.
# usage: sim_cli.sh SIM DATAFILE
set -eu
sim=$1
data=$2
. "$(dirname "$0")/lib/harness.sh"
make_work cli
run() { timeout 60 "$@"; }

mkdir "$work/ok" "$work/missing" "$work/altered"
cp "$data" "$work/ok/Pelvan37.Dat"
cp "$data" "$work/altered/Pelvan37.Dat"
script='frames 61
snap banner
key Enter
ms 300
snap page
key Esc
frames 40
key Enter'

# A normal run: the title, then the pager; snapshots as PNG and, in mode 13h, raw frames.
(cd "$work/ok" && printf '%s\n' "$script" | run "$sim" --report r.json --snap-dir .) || fail "normal run"
[ "$(png_size "$work/ok/banner.png")" = 640x400 ] || fail "banner.png is not a 640x400 PNG"
[ "$(wc -c < "$work/ok/banner.fb")" -eq 64000 ] || fail "banner.fb is not 64,000 bytes"
[ -f "$work/ok/page.png" ] && [ ! -f "$work/ok/page.fb" ] || fail "text snapshots have a PNG and no .fb"
[ "$(json_get "$work/ok/r.json" snaps page mode)" = 3 ] || fail "the page snapshot is not in text mode"
# Each snapshot's picture digest in the report is the SHA-256 of its PNG file's RGB pixels.
if /usr/bin/python3 -c 'import png' 2>/dev/null; then
  for snap in banner page; do
    pixels=$(/usr/bin/python3 -c 'import hashlib, png, sys
w, h, rows, _ = png.Reader(filename=sys.argv[1]).asRGB8()
print(hashlib.sha256(b"".join(bytes(r) for r in rows)).hexdigest())' "$work/ok/$snap.png")
    [ "$(json_get "$work/ok/r.json" snaps $snap picture)" = "$pixels" ] || fail "the report's digest of $snap is not its picture's"
  done
else
  echo "python3-png is missing: the report's picture digests are not compared with the PNG files"
fi

# PELVAN37_STATS: the host's own line, then one a banner (the title's and the farewell's).
(cd "$work/ok" && printf '%s\n' "$script" | PELVAN37_STATS=stats run "$sim" >/dev/null) || fail "run with PELVAN37_STATS"
[ "$(head -n 1 "$work/ok/stats")" = "headless: $(json_get "$work/ok/r.json" retraces) retraces" ] || fail "stats: $(cat "$work/ok/stats")"
[ "$(grep -c '^headless: banner: [1-9][0-9]* steps over ' "$work/ok/stats")" -eq 2 ] || fail "not one stats line a banner: $(cat "$work/ok/stats")"

# No data file: the failure banner, exit status 1, and the reason on standard error.
set +e
(cd "$work/missing" && printf '%s\n' "$script" | run "$sim" --snap-dir . 2> err); status=$?
set -e
[ "$status" -eq 1 ] || fail "a missing data file gives $status, not 1"
[ "$(cat "$work/missing/err")" = "pelvan37-sim: Pelvan37.Dat not found in $(cd "$work/missing" && pwd -P)" ] || fail "reason: $(cat "$work/missing/err")"
cmp -s "$work/ok/banner.fb" "$work/missing/banner.fb" && fail "the failure banner looks like the title"

# An altered executable shows the failure banner too, and never reaches the pager.
cp "$sim" "$work/altered/sim"
printf 'x' >> "$work/altered/sim"
set +e
(cd "$work/altered" && printf '%s\n' "$script" | run ./sim --report r.json --snap-dir . 2> err); status=$?
set -e
[ "$status" -eq 1 ] || fail "an altered executable gives $status, not 1"
json_get "$work/altered/r.json" failure_reason | grep -q '/altered/sim has been altered since it was built$' || fail "reason: $(cat "$work/altered/err")"
cmp -s "$work/altered/banner.fb" "$work/missing/banner.fb" || fail "an altered executable must show the failure banner"
json_get "$work/altered/r.json" snaps page > /dev/null && fail "an altered executable reached the pager"

# A run-time error: the message on standard output, the code as exit status, and a location
# that addr2line turns into the driver's source line.
set +e
out=$(cd "$work/ok" && printf '%s\n' "$script" | run "$sim" --fail-file-op 2:EACCES 2>err)
status=$?
set -e
[ "$status" -eq 5 ] || fail "exit status $status, not 5"
printf '%s' "$out" | grep -q '^Runtime error 005 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.' || fail "message: $out"
# and on standard error what failed and why
[ "$(cat "$work/ok/err")" = "pelvan37-sim: cannot open $(cd "$work/ok" && pwd)/Pelvan37.Dat: Permission denied (DOS error 5)" ] ||
  fail "standard error after the run-time error: $(cat "$work/ok/err")"
if command -v addr2line >/dev/null; then
  location=$(printf '%s' "$out" | sed -n 's/.* at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)\..*/\1\2/p')
  addr2line -e "$sim" "0x$location" | grep -q 'driver\.cpp' || fail "addr2line does not name driver.cpp for $location"
fi

# Exit statuses of the simulator itself: a stall, and a script that does not parse.
set +e
(cd "$work/ok" && printf 'frames 10\n' | run "$sim" >/dev/null 2>err); status=$?
[ "$status" -eq 124 ] || fail "a stalled run gives $status, not 124"
grep -q '^pelvan37-sim: the run stalled: the program had not ended when the script ran out' "$work/ok/err" ||
  fail "a stalled run says: $(cat "$work/ok/err")"
(cd "$work/ok" && run "$sim" </dev/null 2>err); status=$?
[ "$status" -eq 124 ] && grep -q '^pelvan37-sim: the run stalled: there was no script' "$work/ok/err" ||
  fail "a run with no script gives $status and says: $(cat "$work/ok/err")"
(cd "$work/ok" && printf 'jump 3\n' | run "$sim" 2>/dev/null); status=$?
[ "$status" -eq 125 ] || fail "a bad script gives $status, not 125"
# An unknown verb of control bytes, and one of 4,000 letters: said in printable ASCII, cut short.
(cd "$work/ok" && printf '\033]0;owned\007\n' | run "$sim" 2>err); status=$?
[ "$status" -eq 125 ] && grep -qx "pelvan37-sim: standard input: line 1: unknown verb '?]0;owned?'" "$work/ok/err" ||
  fail "a verb of control bytes gives $status and says: $(od -c "$work/ok/err" | head -3)"
(cd "$work/ok" && awk 'BEGIN { while (n++ < 4000) printf "v"; print "" }' | run "$sim" 2>err); status=$?
[ "$status" -eq 125 ] && [ "$(wc -c <"$work/ok/err")" -lt 200 ] && grep -q "^pelvan37-sim: standard input: line 1: unknown verb 'vvvv.*\.\.\.$" "$work/ok/err" ||
  fail "a verb of 4,000 letters gives $status and says $(wc -c <"$work/ok/err") bytes: $(head -c 300 "$work/ok/err")"
# Bad arguments: each refused with 125 and a message naming it, before anything runs.
for args in "--bogus" "--script" "stray" "--expected-size 12x" "--fail-file-op 0:EIO" "--fail-file-op 1:EFOO" "-x" "--report r.json extra"; do
  # shellcheck disable=SC2086
  message=$(cd "$work/ok" && run "$sim" $args 2>&1 </dev/null); status=$?
  [ "$status" -eq 125 ] || fail "'$args' gives $status, not 125"
  printf '%s' "$message" | grep -q '^pelvan37-sim: .*' || fail "'$args' says: $message"
  printf '%s' "$message" | grep -q 'usage: pelvan37-sim' || fail "'$args' shows no usage"
done
# A file or folder that is not there is named, without the usage: the words were right.
for args in "--script nowhere" "--snap-dir nowhere" "--snap-dir Pelvan37.Dat"; do
  # shellcheck disable=SC2086
  message=$(cd "$work/ok" && run "$sim" $args 2>&1 </dev/null); status=$?
  [ "$status" -eq 125 ] && [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || fail "'$args' gives $status: $message"
  printf '%s' "$message" | grep -q "^pelvan37-sim: .*${args#* }" || fail "'$args' says: $message"
done
# The script is read as the run goes, a line at a time: an endless one without a line end is
# refused at its first line, naming it, and takes no memory to speak of.
if [ -x /usr/bin/time ]; then
  (cd "$work/ok" && run /usr/bin/time -f '%M' -o rss "$sim" --script /dev/zero 2>err); status=$?
  [ "$status" -eq 125 ] || fail "--script /dev/zero gives $status, not 125"
  grep -qx 'pelvan37-sim: /dev/zero: line 1 is longer than 4096 bytes: a script has one short event a line' "$work/ok/err" ||
    fail "--script /dev/zero says: $(cat "$work/ok/err")"
  [ "$(tail -n 1 "$work/ok/rss")" -lt 51200 ] || fail "--script /dev/zero took $(tail -n 1 "$work/ok/rss") KB"
fi
(cd "$work/ok" && printf 'frames 61\nkey Enter\nms 300\nkey Esc\nframes 40\nkey Enter\n' > s.txt && run "$sim" --script=s.txt --report=eq.json); status=$?
[ "$status" -eq 0 ] && [ "$(json_get "$work/ok/eq.json" exit_code)" = 0 ] || fail "--name=value forms give $status"
set -e
echo "sim_cli: all passed"
