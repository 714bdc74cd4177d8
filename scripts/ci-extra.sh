#!/bin/sh
# CI beyond `make test`: the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then every fuzzer for a bounded time over its seed corpus.
# usage: ci-extra.sh   (FUZZ_SECONDS, default 30, per fuzzer)
set -eu
cd "$(dirname "$0")/.."
make test-asan
make fuzz FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
