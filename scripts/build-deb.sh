#!/bin/sh
# Builds the Debian package with dpkg-buildpackage in a scratch copy of the source tree (it
# writes its results beside the source folder and its build files inside it), then moves the
# .deb files and the .buildinfo/.changes into OUTDIR.
# usage: scripts/build-deb.sh OUTDIR   (DEB_BUILD_OPTIONS is passed on: nocheck, parallel=N)
set -eu
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/pelvan37-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pelvan37"
# The files git tracks or would track (build folders and dist/ are ignored); a tree without git
# is copied whole but for those folders.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$work/pelvan37"
else
  (cd "$top" && tar --exclude='./build*' --exclude=./dist --exclude=./.git -cf - .) | tar -xf - -C "$work/pelvan37"
fi
: "${DEB_BUILD_OPTIONS:=parallel=$(nproc 2>/dev/null || echo 2)}"
export DEB_BUILD_OPTIONS
(cd "$work/pelvan37" && dpkg-buildpackage -b -us -uc)
mkdir -p "$top/$out"
for f in "$work"/*.deb "$work"/*.ddeb "$work"/*.buildinfo "$work"/*.changes; do
  [ -e "$f" ] && mv "$f" "$top/$out/"
done
ls -l "$top/$out"
