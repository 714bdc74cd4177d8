#!/bin/sh
# pelvan37 installed: a build of its own configured for a prefix in a scratch folder (the folder
# of the issue is built in), installed there and, stripped, into a DESTDIR; every file where it
# belongs, the desktop entry, metadata and man page clean; then the installed program, started
# from a folder without the issue, shows the title, pages and ends with 0 in tmux.
# usage: install.sh SOURCEDIR CMAKE CXX DATAFILE
src=$1 cmake=$2 cxx=$3 data=$4
. "$(dirname "$0")/../terminal/lib.sh"
setup
rm "$work/Pelvan37.Dat"
id=org.pelvan37.reader
prefix=$work/prefix
build=$work/build
t() { timeout 300 "$@"; }

t "$cmake" -S "$src" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELVAN37_TESTS=OFF -DPELVAN37_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix" > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure"; }
t "$cmake" --build "$build" -j "$(nproc)" > "$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; fail "build"; }
t "$cmake" --install "$build" > /dev/null || fail "install"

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
grep -qx "Exec=pelvan37" "$prefix/share/applications/$id.desktop" || fail "the desktop entry's Exec"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop entry's Icon"
grep -q "$prefix/share/pelvan37" "$prefix/share/man/man1/pelvan37.1" || fail "the man page names another data folder"

# The validators, where installed (Debian: desktop-file-utils, appstream, groff-base).
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) && [ -z "$out" ] || fail "desktop entry: $out"
else echo "desktop-file-validate is missing: the desktop entry is not validated"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" > "$work/as.log" 2>&1 ||
    { cat "$work/as.log" >&2; fail "the metainfo"; }
  grep -q '^[EWIP]:' "$work/as.log" && { cat "$work/as.log" >&2; fail "the metainfo has remarks"; }
else echo "appstreamcli is missing: the metadata is not validated"; fi
if command -v groff >/dev/null; then
  out=$(groff -man -ww -z "$prefix/share/man/man1/pelvan37.1" 2>&1) && [ -z "$out" ] || fail "man page: $out"
else echo "groff is missing: the man page is not checked"; fi

# DESTDIR: the same files below it, stripped, and nothing else.
stage=$work/stage
DESTDIR=$stage t "$cmake" --install "$build" --strip > /dev/null || fail "install with DESTDIR"
(cd "$stage$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | diff "$work/files" - >&2 ||
  fail "the files below DESTDIR"
[ "$(find "$stage" -type f | wc -l)" -eq "$(wc -l < "$work/files")" ] || fail "files outside the prefix below DESTDIR"
cmp -s "$prefix/bin/pelvan37" "$stage$prefix/bin/pelvan37" && fail "the DESTDIR copy is not stripped"

# Both installed programs, from a folder without the issue: the unstripped one finds its issue
# in the prefix; the stripped one passes its self-check with the seal stamped again.
mkdir "$work/elsewhere"
for program in "$prefix/bin/pelvan37" "$stage$prefix/bin/pelvan37"; do
  new_server
  rm -f "$work/status" "$work/pid" "$work/before" "$work/after"
  start 80 25 "$(reader_command "env -C elsewhere $program")"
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
echo "install: ok"
