#!/bin/sh
# `make uninstall`: removes the files the last install put down (CMake's list of them), then the
# folders the installs made (scripts/install.sh noted them), deepest first, each once empty.
# usage: scripts/uninstall.sh BUILD   (DESTDIR as it was for the install)
set -eu
build=$1
dest=${DESTDIR:-}
[ -f "$build/install_manifest.txt" ] || { echo "nothing installed from $build"; exit 1; }
while IFS= read -r file || [ -n "$file" ]; do
  rm -f -- "$dest$file"
done < "$build/install_manifest.txt"
if [ -f "$build/install_folders.txt" ]; then
  sort -ru "$build/install_folders.txt" | while IFS= read -r folder; do
    rmdir -- "$dest$folder" 2>/dev/null || true
  done
fi
rm -f "$build/install_manifest.txt" "$build/install_folders.txt"
