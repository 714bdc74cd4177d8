#!/bin/sh
# pelvan37's window module, checked before any of its code runs: a copy of the program beside
# its own module loads it; beside a FIFO, a link to /dev/zero, nothing, or a foreign shared
# object that carries a seal of its own (its constructor leaves a marker), it says what it
# refused and why, without blocking, and the marker never appears; SDL_DYNAMIC_API naming that
# object loads nothing either. A file of 20 GB (sparse) is refused by its size, unread. No display is needed: the window's start fails after the load.
# usage: module.sh PELVAN37 FOREIGN_MODULE
set -eu
bin=$1 foreign=$2
. "$(dirname "$0")/../lib/harness.sh"
make_work module
case=""
context() { echo "$case"; }
fail_detail() { if [ -s "$work/stderr" ]; then sed 's/^/pelvan37: /' "$work/stderr"; fi; }
module=$(dirname "$bin")/pelvan37-window.so
[ -e "$module" ] || { echo "this build has no window module"; exit 77; }
marker=$work/marker

# Runs the copy in $work/copy with the module in place $1 is told to set up (and the rest of the
# line as its environment); the run must end within 20 seconds.
try() {
  case=$1
  shift
  rm -rf "$work/copy" "$marker"
  mkdir "$work/copy"
  cp "$bin" "$work/copy/pelvan37"
  m=$work/copy/pelvan37-window.so
  case $case in
    own) cp "$module" "$m" ;;
    fifo) mkfifo "$m" ;;
    zero) ln -s /dev/zero "$m" ;;
    missing) ;;
    foreign) cp "$foreign" "$m" ;;
    huge) truncate -s 20G "$m" ;;
    *) fail "no such case" ;;
  esac
  rc=0
  (cd /tmp && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY PELVAN37_HOST=window PELVAN37_TEST_MARKER="$marker" "$@" \
    "$work/copy/pelvan37" </dev/null >/dev/null 2>"$work/stderr") || rc=$?
  [ "$rc" -ne 124 ] || fail "the run did not end within 20 s"
  [ "$rc" -eq 1 ] || fail "exit status $rc, not 1 (the window cannot start here)"
  [ -e "$marker" ] && fail "the foreign module's code ran"
  grep -q "^pelvan37: the window host cannot start here$" "$work/stderr" || fail "no last word"
  return 0
}
said() { grep -qxF "pelvan37: no window: $1" "$work/stderr" || fail "no line 'pelvan37: no window: $1'"; }

try own
grep -q "no window:" "$work/stderr" && fail "its own module was refused"
try fifo
said "$work/copy/pelvan37-window.so is not a regular file"
try zero
said "$work/copy/pelvan37-window.so is not a regular file"
try missing
said "cannot open $work/copy/pelvan37-window.so: No such file or directory"
try foreign
said "$work/copy/pelvan37-window.so is not the window module this pelvan37 was built with"
# Read whole, the file would take ten seconds or more; refused by its size it takes none (the
# bound is loose: the whole run's, on a busy machine).
began=$(date +%s%N)
try huge
took=$((($(date +%s%N) - began) / 1000000))
said "$work/copy/pelvan37-window.so is not the window module this pelvan37 was built with"
[ "$took" -lt 3000 ] || fail "the 20 GB module took $took ms to refuse: it was read"
# SDL's own override would load the object in place of SDL: it is cleared before SDL starts.
try own SDL_DYNAMIC_API="$foreign"
grep -q "no window:" "$work/stderr" && fail "its own module was refused"
echo "module: ok"
