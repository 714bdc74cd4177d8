#!/bin/sh
# pelvan37 installed: the suite's build (configured for the default prefix) installed with
# `cmake --install --prefix` into a scratch folder, then moved; stripped, into a DESTDIR with
# another prefix. Every file where it belongs, and nothing of the tests the build also holds; the
# desktop entry, metadata and man page clean; each installed program, started from /tmp, finds
# its issue and shows the title, pages and ends with 0 in tmux. With FOREIGN_MODULE and Xvfb, a
# stray module beside the moved program leaves the window to the one in the library folder.
# First, `make -n install` names no test package and builds no tests; `make install` then `make
# uninstall` leave the prefix as it was.
# usage: install.sh SOURCEDIR BUILDDIR CMAKE DATAFILE [FOREIGN_MODULE]
src=$1 build=$2 cmake=$3 data=$4 foreign=${5:-}
. "$(dirname "$0")/../terminal/lib.sh"
setup
rm "$work/Pelvan37.Dat"
id=org.pelvan37.reader
prefix=$work/prefix
t() { timeout 300 "$@"; }

# `make install` installs the build's packages alone and builds no tests.
if command -v make >/dev/null; then
  make -n -C "$src" install RUN_BUILD="$work/run-build" PREFIX="$work/unused" > "$work/make-n" 2>&1 || fail "make -n install"
  grep -q 'install-deps.sh build$' "$work/make-n" || fail "make install does not install the build's packages"
  grep -E 'install-deps.sh test|install-deps.sh$|gtest|chromium|emscripten|PELVAN37_TESTS=ON|--preset default' "$work/make-n" &&
    fail "make install names the tests' packages or builds the tests"
  grep -q -- '--preset run' "$work/make-n" || fail "make install configures with another preset than run"
  /usr/bin/python3 - "$src/CMakePresets.json" <<'PY' || fail "the run preset builds the tests or the benchmarks"
import json, sys
run = [p for p in json.load(open(sys.argv[1]))["configurePresets"] if p["name"] == "run"][0]["cacheVariables"]
sys.exit(0 if run.get("PELVAN37_TESTS") == "OFF" and run.get("PELVAN37_BENCH") == "OFF" else 1)
PY
fi

# The installs write their lists in the build: the lists it had before are put back at the end.
for list in install_manifest.txt install_folders.txt; do
  if [ -e "$build/$list" ]; then mv "$build/$list" "$work/kept-$list"; fi
  at_exit "rm -f '$build/$list'; if [ -e '$work/kept-$list' ]; then mv '$work/kept-$list' '$build/$list'; fi"
done
t "$cmake" --install "$build" --prefix "$work/first" > /dev/null || fail "install"
mv "$work/first" "$prefix"

expected="bin/pelvan37
share/applications/$id.desktop
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/man/man1/pelvan37.1
share/metainfo/$id.metainfo.xml
share/pelvan37/Pelvan37.Dat"
# The window host's module, in the library folder, when the build has one.
if [ -e "$build/programs/pelvan37-window.so" ]; then
  libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
  expected="$expected
$libdir/pelvan37/pelvan37-window.so"
fi
(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) > "$work/files"
printf '%s\n' "$expected" | LC_ALL=C sort | diff - "$work/files" >&2 || fail "the installed files"
cmp -s "$data" "$prefix/share/pelvan37/Pelvan37.Dat" || fail "the installed issue differs"
[ -x "$prefix/bin/pelvan37" ] || fail "bin/pelvan37 is not executable"

# Each icon is a PNG of its size.
for size in 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ "$(png_size "$png")" = "${size}x$size" ] || fail "$png is not a PNG of ${size}x$size"
done
# The icon reads at 32 px: bright art on its dark tile, not a near-black square.
if command -v convert >/dev/null; then
  mean=$(convert "$prefix/share/icons/hicolor/32x32/apps/$id.png" -colorspace Gray -format '%[fx:int(1000*mean)]' info:)
  [ "$mean" -ge 80 ] || fail "the 32 px icon's mean brightness is $mean/1000"
fi
grep -qx "Exec=pelvan37" "$prefix/share/applications/$id.desktop" || fail "the desktop entry's Exec"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop entry's Icon"
grep -q "^\\.I \\.\\./share/pelvan37$" "$prefix/share/man/man1/pelvan37.1" || fail "the man page names another data folder"

# The validators, where installed (Debian: desktop-file-utils, appstream, groff-base).
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) && [ -z "$out" ] || fail "desktop entry: $out"
else echo "desktop-file-validate is missing: the desktop entry is not validated"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" > "$work/as.log" 2>&1 ||
    { cat "$work/as.log" >&2; fail "the metainfo"; }
  # <developer> is AppStream 1.0's; Debian 12's appstreamcli (0.16) knows only <developer_name>,
  # which the file carries as well, and notes the newer tag as unknown.
  grep -v 'unknown-tag developer$' "$work/as.log" | grep -q '^[EWIP]:' && { cat "$work/as.log" >&2; fail "the metainfo has remarks"; }
else echo "appstreamcli is missing: the metadata is not validated"; fi
if command -v appstream-util >/dev/null; then
  appstream-util validate --nonet "$prefix/share/metainfo/$id.metainfo.xml" > "$work/au.log" 2>&1 ||
    { cat "$work/au.log" >&2; fail "the metainfo (appstream-util)"; }
else echo "appstream-util is missing: the metadata is not validated by it"; fi
grep -q '<url type="homepage">' "$prefix/share/metainfo/$id.metainfo.xml" && grep -q '<developer id=' "$prefix/share/metainfo/$id.metainfo.xml" &&
  grep -q '<screenshot type="default">' "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo lacks its url, developer or screenshots"
# Each screenshot the metainfo names is one of docs/screens/, at the size it says.
sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">[^<]*/\(docs/screens/[^<]*\)</image>.*|\1x\2 \3|p' \
  "$prefix/share/metainfo/$id.metainfo.xml" > "$work/shots"
[ -s "$work/shots" ] || fail "the metainfo's screenshots are not of docs/screens"
while read -r size shot; do
  [ "$(png_size "$src/$shot")" = "$size" ] || fail "the screenshot $shot is not $size"
done < "$work/shots"
if command -v mandoc >/dev/null; then
  # Long source lines aside (the page is filled when shown), mandoc has no remark.
  mandoc -Tlint "$prefix/share/man/man1/pelvan37.1" 2>&1 | grep -v 'STYLE: input text line longer than 80 bytes' > "$work/mandoc.log" || true
  [ ! -s "$work/mandoc.log" ] || { cat "$work/mandoc.log" >&2; fail "mandoc -Tlint"; }
else echo "mandoc is missing: the man page is not linted"; fi
if command -v groff >/dev/null; then
  out=$(groff -man -ww -z "$prefix/share/man/man1/pelvan37.1" 2>&1) && [ -z "$out" ] || fail "man page: $out"
else echo "groff is missing: the man page is not checked"; fi

# `make install` from that build into a prefix that already has a share/ folder, then `make
# uninstall`: every file gone, every folder the install made gone, share/ kept.
if command -v make >/dev/null; then
  mkdir -p "$work/made/share"
  make -s -C "$src" install uninstall RUN_BUILD="$build" PREFIX="$work/made" > "$work/make.log" 2>&1 ||
    { cat "$work/make.log" >&2; fail "make install, then make uninstall"; }
  left=$(cd "$work/made" && find . | LC_ALL=C sort | tr '\n' ' ')
  [ "$left" = ". ./share " ] || fail "make uninstall left: $left"
  # An install moved away: uninstall removes nothing, says so and what to remove, and keeps its
  # list, so that once the install is back where it was put, uninstall still removes it whole.
  make -s -C "$src" install RUN_BUILD="$build" PREFIX="$work/put" > "$work/make.log" 2>&1 || { cat "$work/make.log" >&2; fail "make install"; }
  mv "$work/put" "$work/moved"
  make -s -C "$src" uninstall RUN_BUILD="$build" > "$work/moved.log" 2>&1 && fail "make uninstall of a moved install succeeded"
  grep -q "none of the [0-9]* files the install from $build put down is there" "$work/moved.log" &&
    grep -q "bin/pelvan37, lib/pelvan37/" "$work/moved.log" || fail "make uninstall of a moved install said: $(cat "$work/moved.log")"
  [ -s "$build/install_manifest.txt" ] || fail "make uninstall forgot the list of a moved install"
  [ -x "$work/moved/bin/pelvan37" ] || fail "make uninstall touched the moved install"
  mv "$work/moved" "$work/put"
  make -s -C "$src" uninstall RUN_BUILD="$build" > "$work/make.log" 2>&1 || { cat "$work/make.log" >&2; fail "make uninstall once the install was back"; }
  [ ! -e "$work/put" ] || fail "make uninstall left: $(cd "$work/put" && find . | tr '\n' ' ')"
  [ ! -e "$build/install_manifest.txt" ] || fail "make uninstall kept the list it used"
fi

# DESTDIR with another prefix: the same files below it, stripped, and nothing else.
stage=$work/stage
other=/opt/pelvan37-test
DESTDIR=$stage t "$cmake" --install "$build" --strip --prefix "$other" > /dev/null || fail "install with DESTDIR"
(cd "$stage$other" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | diff "$work/files" - >&2 ||
  fail "the files below DESTDIR"
[ "$(find "$stage" -type f | wc -l)" -eq "$(wc -l < "$work/files")" ] || fail "files outside the prefix below DESTDIR"
# The build keeps the symbols and the debug information in pelvan37.debug already, so the
# stripped copy may hold the same bytes as the other: what counts is that neither is in it.
readelf -SW "$stage$other/bin/pelvan37" | grep -qE ' \.(symtab|debug_[a-z]+) ' && fail "the DESTDIR copy is not stripped"

# --help names the data folder of the install it belongs to, where it now lies.
real=$(cd "$prefix" && pwd -P)
"$prefix/bin/pelvan37" --help | grep -qx "  $real/share/pelvan37" || fail "--help names another data folder"

# Both installed programs, from /tmp, which holds no issue: the unstripped one, moved, finds its
# issue in its prefix; the stripped one passes its self-check with the seal stamped again.
from=/tmp
ls -a /tmp | grep -qix 'pelvan37.dat' && { mkdir "$work/elsewhere"; from=$work/elsewhere; }
for program in "$prefix/bin/pelvan37" "$stage$other/bin/pelvan37"; do
  new_server
  rm -f "$work/status" "$work/pid" "$work/before" "$work/after"
  start 80 25 "$(reader_command "env -C $from $program")"
  wait_banner
  keys Enter
  wait_for '<-Line'
  keys End
  keys Escape
  wait_banner
  keys Enter
  expect_end 0
  echo "$program: ok"
done

# A stray module beside the installed program is never looked at: the window still opens, from
# the library folder, and the stray file's code never runs.
module=$(find "$prefix" -name pelvan37-window.so)
if [ -n "$foreign" ] && [ -n "$module" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  cp "$foreign" "$prefix/bin/pelvan37-window.so"
  (
    . "$(dirname "$0")/../lib/xvfb.sh"
    start_xvfb 1024x768x24
    pid=""
    trap 'if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi; kill "$xvfb" 2>/dev/null || true' EXIT
    env -C "$from" PELVAN37_HOST=window PELVAN37_TEST_MARKER="$work/marker" "$prefix/bin/pelvan37" \
      </dev/null >/dev/null 2>"$work/stderr" &
    pid=$!
    i=0
    until t xdotool search --onlyvisible --name '^Vosk Pelvane-Dorix #37$' >/dev/null 2>&1; do
      i=$((i + 1)); [ $i -le 100 ] || fail "no window with a stray module beside the program"
      kill -0 "$pid" 2>/dev/null || fail "the program ended with a stray module beside it"
      sleep 0.1
    done
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
  ) || exit 1
  [ -e "$work/marker" ] && fail "the stray module's code ran"
  grep -q "no window" "$work/stderr" && fail "the window was refused: $(cat "$work/stderr")"
  echo "a stray module beside the program: the window opened from $module"
else
  echo "no window module, foreign module or Xvfb: the stray module is not tried"
fi
echo "install: ok"
