#!/bin/sh
# A plain configure on a machine without GoogleTest or Google Benchmark (CMake told to find
# neither): it succeeds, says what it leaves out, and generates the programs without the tests
# or the benchmarks. With the tests asked for, it fails instead of leaving them out unseen.
# usage: plain_configure.sh SOURCE_DIR
set -eu
. "$(dirname "$0")/lib/harness.sh"
make_work configure
without="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"

# The configure that asks for the tests runs beside the plain one; its verdict is read below.
# shellcheck disable=SC2086
cmake -S "$1" -B "$work/required" $without -DPELVAN37_TESTS=ON > "$work/required.log" 2>&1 &
required=$!
at_exit "kill $required 2>/dev/null"
# shellcheck disable=SC2086
cmake -S "$1" -B "$work/b" $without > "$work/log" 2>&1 || { cat "$work/log" >&2; fail "the plain configure fails"; }
grep -q 'GTest not found: PELVAN37_TESTS is off' "$work/log" || fail "the configure does not say the tests are left out"
grep -q 'benchmark not found: PELVAN37_BENCH is off' "$work/log" || fail "the configure does not say the benchmarks are left out"
cmake --build "$work/b" --target help > "$work/targets"
for target in pelvan37 pelvan37-sim; do
  grep -q "^\.\.\. $target\$" "$work/targets" || fail "no target $target"
done
for target in platform_test pelvan37_bench; do
  if grep -q "^\.\.\. $target\$" "$work/targets"; then fail "target $target without its library"; fi
done

if wait "$required"; then
  fail "PELVAN37_TESTS=ON configures without GoogleTest"
fi
echo "ok: a plain configure builds the programs alone"
