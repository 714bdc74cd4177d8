# The two commands: `make run` starts the reader, `make test` runs the whole suite.
BUILD ?= build
# `make run` builds the two programs alone, without tests or benchmarks, in a folder of its own.
RUN_BUILD ?= build-run
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local

# `make` alone builds the two programs, as `make programs` does.
.DEFAULT_GOAL := programs

.PHONY: run programs test test-fast build deps build-deps asan test-asan fuzz bench clean web install install-strip uninstall deb deps-deb fresh-debian

build-deps:
	@scripts/install-deps.sh build

deps:
	@scripts/install-deps.sh test

# Each build folder is configured by its preset in CMakePresets.json (-B keeps the folder's name
# the Makefile was given).
$(RUN_BUILD)/CMakeCache.txt: | build-deps
	cmake --preset run -B $(RUN_BUILD)

programs: build-deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target pelvan37 pelvan37-sim

# The build stages the issue where the program looks from its own folder, as an install does;
# ARGS go to the reader (`make run ARGS="--article 8"`). Its exit status 255 (Ctrl+C, or the
# window closed) is how it ends, not a failure of make.
ARGS ?=
run: programs
	$(RUN_BUILD)/programs/pelvan37 $(ARGS) || [ $$? -eq 255 ]

$(BUILD)/CMakeCache.txt: | deps
	cmake --preset default -B $(BUILD)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The whole suite: the tests, the same tests built with ASan and UBSan, then every fuzzer for a
# short bounded run. `make test-fast` runs the first part alone.
test: test-fast test-asan
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

test-fast: build
	@if command -v emcc >/dev/null 2>&1; then $(MAKE) --no-print-directory web; \
	else echo "Emscripten is not installed: the page is not built and its browser test is skipped"; fi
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

# The page: build-web/index.html, the same program on the web host, built by Emscripten (which
# needs NODE_PATH to find Debian's acorn and terser here) with the native build's font and seal
# tools; Debian's terser minifies its scripts.
WEB_BUILD ?= build-web
export NODE_PATH ?= /usr/share/nodejs
$(WEB_BUILD)/CMakeCache.txt: | build
	emcmake cmake --preset web -B $(WEB_BUILD) -DPELVAN37_NATIVE_BUILD=$(abspath $(BUILD))

web: build $(WEB_BUILD)/CMakeCache.txt
	cmake --build $(WEB_BUILD) -j $(JOBS)

bench: build
	$(BUILD)/bench/pelvan37_bench

# Installs under PREFIX (below DESTDIR when set) what the `make run` build made, built whole first
# (the programs, the man page, the icons) and nothing of the tests. The install finds its data
# folder and window module from its own executable, so `cmake --install --prefix` serves as well.
install: programs
	cmake --build $(RUN_BUILD) -j $(JOBS)
	scripts/install.sh $(RUN_BUILD) $(PREFIX)

install-strip: programs
	cmake --build $(RUN_BUILD) -j $(JOBS)
	scripts/install.sh $(RUN_BUILD) $(PREFIX) --strip

# Removes what the last install put down, then the folders the installs made, once empty.
uninstall:
	scripts/uninstall.sh $(RUN_BUILD)

deps-deb:
	@scripts/install-deps.sh packaging

# The Debian package, built with Debian's own tools in a copy of the tree (dpkg-buildpackage
# writes beside the source folder), left in dist/. Check it with `lintian dist/*.deb`.
deb: deps-deb
	scripts/build-deb.sh dist

# The README's commands and the package build proved on a fresh Debian 12 root (as root; slow:
# it installs everything the suite needs from the package registry).
fresh-debian:
	scripts/fresh-debian.sh

clean:
	rm -rf $(BUILD) $(RUN_BUILD) build-asan build-fuzz $(WEB_BUILD)
