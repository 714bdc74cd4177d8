#!/bin/sh
# Walks the whole shipped issue in the simulator with every key the reader knows, into DIR (the
# report, with its snapshots' picture digests), and holds it to the golden record TABLE, one row
# a snapshot (tests/e2e/sim_walk_table.py): a failure names each snapshot that changed. After a
# change meant to show differently, record it again with --write TABLE (see the table's head).
# usage: sim_walk.sh SIM DATAFILE DIR [TABLE | --write TABLE]
set -eu
sim=$(realpath "$1")
data=$2
out=$3
. "$(dirname "$0")/lib/harness.sh"
table_tool="$(dirname "$0")/sim_walk_table.py"
mode=check
if [ "${4:-}" = --write ]; then mode=write; table=$5; else table=${4:-}; fi
[ -z "$table" ] || table=$(realpath "$table")
mkdir -p "$out"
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
(cd "$out" && timeout 300 "$sim" --script walk.script --report report.json) || echo "exit status $?" > "$out/status"
[ ! -e "$out/status" ] || fail "the simulator ended with $(cat "$out/status")"
if [ -n "$table" ]; then
  /usr/bin/python3 "$table_tool" "$mode" "$out" "$table"
  [ "$mode" = write ] || rm -rf "$out"
fi
