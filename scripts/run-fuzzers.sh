#!/bin/sh
# Runs every fuzzer of a fuzz build for a bounded time over a scratch copy of its seed corpus,
# all of them side by side (each still fuzzes for the whole time), then reports each in turn;
# fails when one of them finds a fault (the crashing input is kept in the build directory).
# usage: run-fuzzers.sh BUILD_DIR SECONDS
set -u
build=$1
seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
failed=0
for fuzzer in "$build"/tests/fuzz/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  (
    corpus=$(mktemp -d "/tmp/pelvan37-fuzz-$name-XXXXXX")
    [ -d "$here/tests/fuzz/corpus/$name" ] && cp -r "$here/tests/fuzz/corpus/$name/." "$corpus/"
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/$name-" "$corpus" >"$build/$name-fuzz.log" 2>&1
    echo $? >"$build/$name-fuzz.status"
    rm -rf "$corpus"
  ) &
done
wait
for fuzzer in "$build"/tests/fuzz/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  log="$build/$name-fuzz.log"
  status=$(cat "$build/$name-fuzz.status" 2>/dev/null || echo "?")
  rm -f "$build/$name-fuzz.status"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$name: ${execs:-?} runs in $seconds s, exit status $status"
  if [ "$status" != 0 ]; then
    failed=1
    tail -n 40 "$log"
  fi
done
exit "$failed"
