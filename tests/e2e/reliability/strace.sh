#!/bin/sh
# A whole session of the simulator under strace: no file is opened for writing, created,
# renamed, linked, truncated or removed, nothing is written but to standard output and error,
# the data file is opened read-only, and every file the program opens is closed on exec.
# usage: strace.sh SIM DATAFILE   (exit 77: strace is not installed or cannot trace)
set -eu
sim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$2
here=$(dirname "$0")
command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here (ptrace not permitted)"; exit 77; }
. "$here/whole_run.sh"
. "$here/../lib/harness.sh"
make_work strace
fail_detail() { cat "$work/trace"; }
cp "$data" "$work/Pelvan37.Dat"
chmod 0444 "$work/Pelvan37.Dat"
size=$(wc -c < "$data")
lines=$(tr -cd '\r' < "$data" | wc -c)
whole_run_script $((lines / 24 + 2)) > "$work/script"

# The script comes on standard input and no report is asked for: the simulator itself opens
# nothing either. LeakSanitizer cannot run under ptrace.
calls=open,openat,openat2,creat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat
calls=$calls,mkdir,mkdirat,rmdir,mknod,mknodat,truncate,ftruncate,write,pwrite64,writev,pwritev,pwritev2
set +e
(cd "$work" && ASAN_OPTIONS=detect_leaks=0 timeout 300 strace -f -qq -y -o trace -e trace="$calls" \
  "$sim" --expected-size "$size" < script > stdout)
status=$?
set -e
[ "$status" -eq 0 ] || fail "exit status $status"
[ -s "$work/stdout" ] && fail "something on standard output"

# Changes to the file system, whatever their outcome.
grep -E '^[0-9]+ +(creat|rename|link|symlink|unlink|mkdir|rmdir|mknod|truncate|ftruncate)[a-z0-9]*\(' "$work/trace" \
  && fail "a change to the file system"
# Opens for writing, creating or truncating.
grep -E '^[0-9]+ +open(at2?)?\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE)' "$work/trace" && fail "an open for writing"
# Writes to anything but a pipe, a socket or a device (standard output and error are one of
# these; a sanitizer probes memory through a pipe of its own).
grep -E '^[0-9]+ +(write|pwrite64|writev|pwritev2?)\(' "$work/trace" | grep -vE '\([0-9]+<(pipe:|socket:|/dev/)' && fail "a write to a file"
# The data file: opened once, read-only.
opens=$(grep -cE 'open(at2?)?\(.*"Pelvan37\.Dat"' "$work/trace" || true)
[ "$opens" -eq 1 ] || fail "the data file opened $opens times"
grep -E 'open(at2?)?\(.*"Pelvan37\.Dat", O_RDONLY' "$work/trace" | grep -q O_CLOEXEC || fail "the data file not opened read-only, closed on exec"
# From the program's first look at the directory on, every open is closed on exec (before it
# come only the loader's and a sanitizer's own).
sed -n '/open[a-z0-9]*(AT_FDCWD[^,]*, "\.",/,$p' "$work/trace" > "$work/program"
[ -s "$work/program" ] || fail "the program never searched its directory"
grep -E 'open(at2?)?\(' "$work/program" | grep -v O_CLOEXEC && fail "an open without O_CLOEXEC"
echo "strace: $(grep -cE 'open(at2?)?\(' "$work/program") opens by the program, all read-only and closed on exec; nothing written"
