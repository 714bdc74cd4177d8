#!/bin/sh
# Installs the Debian packages pelvan37 needs, when missing: `build` for building the two
# programs (what `make run` needs), `test` (the default) for that and the whole test suite,
# `packaging` for building and checking its Debian package.
# usage: install-deps.sh [build|test|packaging]
set -eu
# The packages of the uses named, from the one list (scripts/packages.txt).
packages_for() {
  sed 's/#.*//' "$(dirname "$0")/packages.txt" | awk -v uses=" $* " '
    { for (i = 2; i <= NF; i++) if (index(uses, " " $i " ")) { print $1; next } }'
}
case "${1:-test}" in
  build) packages=$(packages_for build essential) ;;
  test) packages=$(packages_for build essential check test) ;;
  packaging) packages=$(packages_for build essential check packaging) ;;
  *) echo "usage: install-deps.sh [build|test|packaging]" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run may hold the lock for a while: wait for it rather than fail.
apt_get() {
  for attempt in 1 2 3; do
    $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" && return 0
    [ "$attempt" -lt 3 ] && sleep 5
  done
  return 1
}
apt_get update -q
# shellcheck disable=SC2086
apt_get install -y -q --no-install-recommends $missing
