# The two commands: `make run` starts the reader, `make test` runs the whole suite.
BUILD ?= build
# `make run` builds the two programs alone, without tests or benchmarks, in a folder of its own.
RUN_BUILD ?= build-run
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run programs test test-fast build deps build-deps asan test-asan fuzz bench clean

build-deps:
	@scripts/install-deps.sh build

deps:
	@scripts/install-deps.sh test

$(RUN_BUILD)/CMakeCache.txt: | build-deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVAN37_TESTS=OFF -DPELVAN37_BENCH=OFF

programs: build-deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target pelvan37 pelvan37-sim

# The reader looks for its data file in the current directory first: run it where data/ holds
# it. Its exit status 255 (Ctrl+C, or the window closed) is how it ends, not a failure of make.
run: programs
	cd data && ../$(RUN_BUILD)/programs/pelvan37 || [ $$? -eq 255 ]

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The whole suite: the tests, the same tests built with ASan and UBSan, then every fuzzer for a
# short bounded run. `make test-fast` runs the first part alone.
test: test-fast test-asan
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

# Each fuzzer runs FUZZ_SECONDS over a copy of its seed corpus (the seeds stay as committed).
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 20
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	$(BUILD)/bench/pelvan37_bench

clean:
	rm -rf $(BUILD) $(RUN_BUILD) build-asan build-fuzz
