#!/bin/sh
# Time from exec to the first screen of pelvan37 on the terminal host, in a pseudo-terminal,
# from strace's timestamps: the medians over RUNS of exec -> first frame, and of terminal taken
# -> first frame. The first frame is the first write to the terminal after the start-up checks
# (the data file's size, then the seal, which reads /proc/self/exe and writes nothing), however
# few bytes it holds (the title's first frames hold few dots).
# usage: bench/first_screen.sh PELVAN37 DATAFILE [RUNS]   (strace and script(1) needed)
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
runs=${3:-21}
work=$(mktemp -d /tmp/pelvan37-first-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$data" "$work/Pelvan37.Dat"
cd "$work"
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  rm -f trace
  TERM=xterm-256color PELVAN37_HOST=terminal timeout -s INT 2 \
    script -qfc "strace -ttt -e trace=execve,openat,write -o trace $bin" /dev/null >/dev/null 2>&1 </dev/null || true
  # The first write takes the terminal; the first one after the seal's read of the executable is a frame.
  awk '/execve\(/ && !t0 { t0 = $1 }
       /openat\(.*"\/proc\/self\/exe"/ { checked = 1 }
       /^[0-9.]+ write\(/ { if (!ts) ts = $1; if (checked && !t1) t1 = $1 }
       END { if (t0 && ts && t1) printf "%.2f %.2f\n", (t1 - t0) * 1000, (t1 - ts) * 1000 }' trace
done > runs
[ -s runs ] || { echo "first_screen: no run drew a frame" >&2; exit 1; }
median() { sort -n -k"$1" runs | awk -v k="$1" '{ v[NR] = $k } END { printf "%.2f ms (min %.2f, %d runs)", v[int((NR + 1) / 2)], v[1], NR }'; }
echo "load $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "exec -> first frame: $(median 1)"
echo "terminal taken -> first frame: $(median 2)"
