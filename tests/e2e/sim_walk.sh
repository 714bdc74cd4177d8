#!/bin/sh
# Walks the whole shipped issue in the simulator with every key the reader knows and writes the
# report and the snapshots' pixels into DIR; two builds that behave alike give identical files.
# With EXPECTED (a sha256sum listing of report.json and pixels.txt) it fails when they differ:
# the reader's behaviour changed. After a change meant to show differently, record it again:
#   tests/e2e/sim_walk.sh build/programs/pelvan37-sim data/Pelvan37.Dat /tmp/walk &&
#   (cd /tmp/walk && sha256sum report.json pixels.txt) > tests/e2e/sim_walk.sha256
# usage: sim_walk.sh SIM DATAFILE DIR [EXPECTED]
set -eu
command -v convert >/dev/null || { echo "convert (imagemagick) is missing: the pixels cannot be compared"; exit 77; }
sim=$(realpath "$1")
data=$2
out=$3
expected=${4:+$(realpath "$4")}
mkdir -p "$out/snaps"
cp "$data" "$out/Pelvan37.Dat"
{
  for f in 1 5 20 61 120 200; do echo "frames $f"; echo "snap title-$f"; done
  echo "key Enter"; echo "ms 300"; echo "snap page-first"
  i=0; while [ $i -lt 4800 ]; do echo "key Down"; echo "ms 40"; i=$((i + 1)); [ $((i % 97)) -eq 0 ] && { echo "ms 50"; echo "snap down-$i"; }; done
  echo "ms 50"; echo "snap down-end"
  i=0; while [ $i -lt 4800 ]; do echo "key Up"; echo "ms 40"; i=$((i + 1)); [ $((i % 89)) -eq 0 ] && { echo "ms 50"; echo "snap up-$i"; }; done
  echo "ms 50"; echo "snap up-end"
  i=0; while [ $i -lt 210 ]; do echo "key PgDn"; echo "ms 40"; echo "snap pgdn-$i"; i=$((i + 1)); done
  i=0; while [ $i -lt 210 ]; do echo "key PgUp"; echo "ms 40"; echo "snap pgup-$i"; i=$((i + 1)); done
  for k in End Up PgUp Home Down PgDn End Home "'H'" "'P'" "'P'" "'I'" "'Q'" "'O'" "'G'" "'h'" "'q'" Left Right F1 F12 "'x'" 0; do
    echo "key $k"; echo "ms 30"; echo "snap k-$(printf '%s' "$k" | tr -dc 'A-Za-z0-9')"
  done
  echo "key Esc"
  for f in 1 5 20 61 120; do echo "frames $f"; echo "snap farewell-$f"; done
  echo "key Enter"
  echo "ms 500"
} > "$out/walk.script"
(cd "$out" && timeout 300 "$sim" --script walk.script --report report.json --snap-dir snaps) || echo "exit status $?" > "$out/status"
# The pixels of each picture, not its bytes: two PNG writers may pack the same picture differently.
for png in "$out"/snaps/*.png; do
  printf '%s %s\n' "$(basename "$png")" "$(convert "$png" rgb:- | sha256sum | cut -d' ' -f1)"
done > "$out/pixels.txt"
rm -f "$out"/snaps/*.png
if [ -n "$expected" ]; then
  [ ! -e "$out/status" ] || { echo "FAIL: the simulator ended with $(cat "$out/status")" >&2; exit 1; }
  (cd "$out" && sha256sum -c --quiet "$expected") || { echo "FAIL: the walk differs from $expected (files in $out)" >&2; exit 1; }
  rm -rf "$out"
fi
