#!/bin/sh
# Find's search beside grep over the same bytes, in the same run: the issue as --text gives it,
# searched by `grep -c -i` 200 times over (one file of 200 copies, so that grep's start is a
# small part), against pelvan37_bench's search of the whole issue for a text it does not hold.
# usage: bench/find_grep.sh PELVAN37 PELVAN37_BENCH DATAFILE [ROUNDS]
set -eu
bin=$(realpath "$1") bench=$(realpath "$2") data=$3 rounds=${4:-5}
. "$(dirname "$0")/../tests/e2e/lib/harness.sh"
make_work find
cp "$data" "$work/Pelvan37.Dat"
(cd "$work" && "$bin" --text) > "$work/issue.txt"
i=0
while [ "$i" -lt 200 ]; do cat "$work/issue.txt"; i=$((i + 1)); done > "$work/issue200.txt"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
grep_us() {
  start=$(date +%s%N)
  grep -c -i questionnaires "$work/issue200.txt" >/dev/null || true
  end=$(date +%s%N)
  echo $(( (end - start) / 200000 ))
}
best=""
r=0
while [ "$r" -lt "$rounds" ]; do
  us=$(grep_us)
  [ -z "$best" ] || [ "$us" -lt "$best" ] && best=$us
  r=$((r + 1))
done
find_us=$("$bench" --benchmark_filter=BM_FindAcrossTheIssue --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_FindAcrossTheIssue/ { printf "%.0f", $4 }')
echo "grep -c -i over the issue's $(wc -c < "$work/issue.txt") bytes: ${best} us (best of $rounds, 200 copies a run)"
echo "find over the same issue, no match: ${find_us} us"
awk -v f="$find_us" -v g="$best" 'BEGIN { printf "find / grep: %.2fx\n", f / g }'
