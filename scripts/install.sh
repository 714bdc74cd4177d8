#!/bin/sh
# `make install`: installs a configured build under PREFIX (below DESTDIR when set), first noting
# which of the folders it will put files in do not exist yet, so that `make uninstall` removes
# those once they are empty again, and leaves every folder that was there before.
# usage: scripts/install.sh BUILD PREFIX [--strip]
set -eu
build=$1 prefix=$2
shift 2
dest=${DESTDIR:-}
# The install's folders, from a trial install into a scratch folder.
trial=$(mktemp -d /tmp/pelvan37-install-XXXXXX)
trap 'rm -rf "$trial"' EXIT
DESTDIR=$trial cmake --install "$build" --prefix "$prefix" > /dev/null
(cd "$trial" && find . -mindepth 1 -type d | sed 's|^\.||') | while IFS= read -r folder; do
  [ -d "$dest$folder" ] || printf '%s\n' "$folder"
done >> "$build/install_folders.txt"
DESTDIR=$dest cmake --install "$build" --prefix "$prefix" "$@"
