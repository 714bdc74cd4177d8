#!/bin/sh
# pelvan37's arguments with no terminal and no display (setsid, standard input from /dev/null):
# --help and -h print the usage, --version the version, both on standard output with exit
# status 0 before any host starts; any other argument is ignored, as the program always did.
# usage: arguments.sh PELVAN37 VERSION DATA-FOLDER
set -eu
bin=$1 version=$2 folder=$3
. "$(dirname "$0")/lib/harness.sh"
make_work args
# Runs pelvan37 with the given arguments in a session of its own; sets $status, $out, $err.
detached() {
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u PELVAN37_HOST timeout 10 setsid -w "$bin" "$@" </dev/null >out 2>err)
  status=$?
  set -e
  out=$(cat "$work/out") err=$(cat "$work/err")
}

for flag in --help -h; do
  detached "$flag"
  [ "$status" -eq 0 ] || fail "$flag: exit status $status"
  [ -z "$err" ] || fail "$flag wrote to standard error: $err"
  printf '%s\n' "$out" | head -1 | grep -q "^pelvan37 $version: " || fail "$flag: first line $(printf '%s\n' "$out" | head -1)"
  for part in 'usage: pelvan37' 'PgUp PgDn' 'Esc' 'Ctrl+C' '--find TEXT' '--resume' '? F1' 'PELVAN37_HOST=window|terminal' \
              'COLORTERM=truecolor' 'PELVAN37_BLOCKS=1' 'Pelvan37.Dat' "  $folder" 'Exit status:'; do
    printf '%s\n' "$out" | grep -qF -- "$part" || fail "$flag: the usage does not mention $part"
  done
  printf '%s\n' "$out" | awk 'length > 79 { exit 1 }' || fail "$flag: a usage line is wider than 79 columns"
done

detached --version
[ "$status" -eq 0 ] && [ "$out" = "pelvan37 $version" ] && [ -z "$err" ] || fail "--version: $status, $out, $err"
detached --bogus --version  # the first it knows of wins; the rest are ignored
[ "$status" -eq 0 ] && [ "$out" = "pelvan37 $version" ] || fail "--bogus --version: $status, $out"

# Any other argument starts the reader, which here has nothing to draw on.
detached --bogus
[ "$status" -eq 1 ] && [ -z "$out" ] || fail "--bogus: $status, $out"
printf '%s\n' "$err" | head -1 | grep -qx 'pelvan37: no display for a window, and no terminal to draw on (/dev/tty: No such device or address): start it from a terminal or a desktop session' || fail "--bogus: $err"
# The argument ignored is said once, after the run; made printable and cut short like any value.
printf '%s\n' "$err" | tail -1 | grep -qx 'pelvan37: --bogus: ignored, as the original ignored its arguments; see --help' || fail "--bogus: $err"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 2 ] || fail "--bogus: more than one line for one failure: $err"
long=$(printf 'x%.0s' $(seq 300))
detached --Line 300 "$(printf '\033]0;\a')" "$long"
[ "$status" -eq 1 ] || fail "unknown arguments: status $status"
[ "$(printf '%s\n' "$err" | grep -c 'ignored, as the original')" -eq 1 ] || fail "unknown arguments: $err"
printf '%s\n' "$err" | tail -1 | grep -q '^pelvan37: --Line 300 ?\]0;? x\{40\}\.\.\.: ignored' || fail "unknown arguments: $(printf '%s\n' "$err" | tail -1 | cat -A)"

# A setting the reader cannot use: one line that says what is wrong and what to use instead.
detached_env() {
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u PELVAN37_HOST "$@" timeout 10 setsid -w "$bin" </dev/null >out 2>err)
  status=$?
  set -e
  err=$(cat "$work/err")
}
detached_env TERM=dumb
[ "$status" -eq 1 ] || fail "TERM=dumb: exit status $status"
[ "$err" = "pelvan37: this terminal (TERM=dumb) cannot show the reader: run it in a terminal that places the cursor, such as xterm" ] ||
  fail "TERM=dumb says: $err"
long=$(head -c 100000 /dev/zero | tr '\0' w)
detached_env PELVAN37_HOST="$long"
[ "$status" -eq 1 ] || fail "a 100 KB PELVAN37_HOST: exit status $status"
[ "$err" = "pelvan37: PELVAN37_HOST must be window or terminal, not \"$(printf '%.40s' "$long")\"..." ] ||
  fail "a 100 KB PELVAN37_HOST says $(printf '%s' "$err" | wc -c) bytes: $(printf '%.200s' "$err")"

# Output that cannot be written is a failure, said on standard error.
if [ -w /dev/full ]; then
  set +e
  timeout 10 "$bin" --help >/dev/full 2>"$work/err"; status=$?
  set -e
  [ "$status" -eq 1 ] && grep -q '^pelvan37: standard output' "$work/err" || fail "--help into a full disk: $status"
fi
echo "arguments: ok"
