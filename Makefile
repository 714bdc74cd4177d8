# The two commands: `make run` starts the reader, `make test` runs the whole suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test test-fast build deps asan test-asan fuzz bench clean

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The reader looks for its data file in the current directory: run it where data/ holds it.
run: build
	cd data && ../$(BUILD)/programs/pelvan37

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
	rm -rf $(BUILD) build-asan build-fuzz
