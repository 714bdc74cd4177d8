#!/bin/sh
# Longer fuzzing than `make test` gives, for a machine with time to spare.
# usage: ci-extra.sh   (FUZZ_SECONDS per fuzzer, default 300)
set -eu
cd "$(dirname "$0")/.."
make fuzz FUZZ_SECONDS="${FUZZ_SECONDS:-300}"
