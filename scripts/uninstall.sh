#!/bin/sh
# `make uninstall`: removes the files the last install put down (CMake's list of them), then the
# folders the installs made (scripts/install.sh noted them), deepest first, each once empty.
# An install that is not where it was put (moved, or removed by hand) is not guessed at: the
# lists are kept, and the message names what to remove wherever the install now is.
# usage: scripts/uninstall.sh BUILD   (DESTDIR as it was for the install)
set -eu
build=$1
dest=${DESTDIR:-}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || { echo "uninstall: nothing installed from $build (it holds no install_manifest.txt)" >&2; exit 1; }
# CMake lists the files below the prefix, without DESTDIR.
at() { printf '%s%s' "$dest" "$1"; }
total=0 present=0 first_missing=""
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  total=$((total + 1))
  if [ -e "$(at "$file")" ] || [ -L "$(at "$file")" ]; then present=$((present + 1)); else first_missing=${first_missing:-$file}; fi
done < "$manifest"
if [ "$present" -eq 0 ]; then
  {
    echo "uninstall: none of the $total files the install from $build put down is there (such as $first_missing):"
    echo "  the install was moved or removed. Remove, below wherever it now is, bin/pelvan37, lib/pelvan37/"
    echo "  (lib/<multiarch>/pelvan37/ under /usr), share/pelvan37/, share/man/man1/pelvan37.1,"
    echo "  share/applications/org.pelvan37.reader.desktop, share/icons/hicolor/*/apps/org.pelvan37.reader.png"
    echo "  and share/metainfo/org.pelvan37.reader.metainfo.xml; the list stays in $manifest."
  } >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  rm -f -- "$(at "$file")"
done < "$manifest"
if [ -f "$build/install_folders.txt" ]; then
  sort -ru "$build/install_folders.txt" | while IFS= read -r folder; do
    rmdir -- "$dest$folder" 2>/dev/null || true
  done
fi
if [ "$present" -lt "$total" ]; then
  echo "uninstall: removed $present files; $((total - present)) were gone already (such as $first_missing)"
else
  echo "uninstall: removed the $total files the install put down"
fi
rm -f "$manifest" "$build/install_folders.txt"
