#!/bin/sh
# Installs the Debian packages pelvan37 needs, when missing: `build` for building the two
# programs (what `make run` needs), `test` (the default) for that and the whole test suite,
# `packaging` for building and checking its Debian package.
# usage: install-deps.sh [build|test|packaging]
set -eu
build="cmake make g++ pkg-config libsdl2-dev libx11-xcb-dev libxcb-shm0-dev libfreetype-dev zlib1g-dev nettle-dev
libpng-dev nlohmann-json3-dev fonts-pc"
tests="libgtest-dev libbenchmark-dev libvterm-dev tmux less xvfb xauth xdotool xclip x11-apps imagemagick valgrind strace clang libclang-rt-14-dev
emscripten chromium chromium-driver python3-selenium desktop-file-utils appstream"
packaging="build-essential devscripts debhelper lintian desktop-file-utils appstream libgtest-dev libvterm-dev"
case "${1:-test}" in
  build) packages=$build ;;
  test) packages="$build $tests" ;;
  packaging) packages="$build $packaging" ;;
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
