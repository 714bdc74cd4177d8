#!/bin/sh
# Installs the Debian packages that building, running and testing pelvan37 need, when missing.
set -eu
packages="cmake make g++ pkg-config libsdl2-dev libx11-xcb-dev libxcb-shm0-dev libfreetype-dev zlib1g-dev nettle-dev libpng-dev
nlohmann-json3-dev fonts-pc libgtest-dev libbenchmark-dev libvterm-dev tmux less xvfb xauth xdotool x11-apps imagemagick valgrind strace clang libclang-rt-14-dev
emscripten chromium chromium-driver python3-selenium"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
