#!/bin/sh
# Proves the README's two commands on a machine that has only git and make: a minimal Debian 12
# root made with mmdebstrap from this machine's own apt sources, the tree cloned into it, then
# `make programs` (what `make run` builds) and `make test`; then the Debian package built in a
# second clean root holding only build-essential and debian/control's Build-Depends.
# usage: scripts/fresh-debian.sh   (as root; JOBS=N passes on to make and the package build)
# Exit status: 0 all passed; 1 a build or test failed; 2 it cannot run here; 75 the package
# registry stayed unreachable after retries (nothing was proved either way).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

say() { echo "fresh-debian: $*"; }
[ "$(id -u)" -eq 0 ] || { say "needs root (mmdebstrap and chroot)"; exit 2; }
command -v mmdebstrap >/dev/null || { say "needs mmdebstrap (apt-get install mmdebstrap)"; exit 2; }
git -C "$top" rev-parse --verify -q HEAD >/dev/null || { say "$top is not a git checkout"; exit 2; }
git -C "$top" diff --quiet HEAD -- || say "uncommitted changes are not part of the clone: HEAD is tested"

# This machine's apt sources, each file handed to mmdebstrap as it is.
sources=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources="$sources $f"
done
[ -n "$sources" ] || { say "this machine has no apt sources"; exit 2; }

work=$(mktemp -d /var/tmp/pelvan37-fresh-XXXXXX)
mounted=""
cleanup() {
  for root in $mounted; do umount -R "$root/dev" "$root/proc" "$root/sys" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Runs "$@", three tries with a pause between; false when every try failed.
retry() {
  for pause in 10 30 0; do
    "$@" && return 0
    [ "$pause" -gt 0 ] && { say "retrying in $pause s"; sleep "$pause"; }
  done
  return 1
}
unreachable() { say "the package registry stayed unreachable ($1); nothing was proved"; exit 75; }
failed() { say "$1; times until then:$times"; exit 1; }

now() { date +%s; }
times=""
timed() {  # timed LABEL COMMAND...: runs it, notes how long it took
  label=$1
  shift
  start=$(now)
  "$@" || return
  times="$times
  $label: $(($(now) - start)) s"
}

# make_root DIR PACKAGES: a minimal root (essential packages and apt) with PACKAGES, the
# resolver and /etc/hosts every installed system has, and the mounts a build needs.
make_root() {
  rm -rf --one-file-system "$1"
  # shellcheck disable=SC2086
  mmdebstrap --variant=minbase --include="$2" "$suite" "$1" $sources
}
enter() {
  root=$1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' > "$root/etc/hosts"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mounted="$mounted $root"
}
in_root() {  # in_root ROOT SCRIPT: runs the shell script in ROOT, from /root
  chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 JOBS="$jobs" \
    /bin/sh -eu -c "cd /root && $2"
}

# The first root: git, make and ca-certificates alone, then the README's commands.
first=$work/fresh
timed "minimal root (git, make, ca-certificates)" retry make_root "$first" git,make,ca-certificates ||
  unreachable "the minimal root could not be made"
enter "$first"
git -C "$top" bundle create -q "$first/root/tree.bundle" HEAD
in_root "$first" "git clone -q tree.bundle pelvan37 && rm tree.bundle"
# The packages first, with retries, so that a registry that does not answer is told apart from
# a build that fails; `make programs` and `make test` then find them installed.
timed "packages for make run" retry in_root "$first" "pelvan37/scripts/install-deps.sh build" ||
  unreachable "the build's packages could not be installed"
timed "make programs" in_root "$first" 'make -C pelvan37 programs JOBS=$JOBS' || failed "make programs failed"
in_root "$first" "pelvan37/build-run/programs/pelvan37 --version" || failed "the built pelvan37 does not run"
# The README's reading aid example as written, from the top of the tree and, by its full path,
# from another folder; and make run with arguments.
example=$(awk '/<!-- aid-example -->/ { m = 1; next } m && /^```/ { if (i) exit; i = 1; next } i' "$top/README.md")
in_root "$first" "cd pelvan37 && $example > /dev/null" || failed "the README's aid example failed from the top of the tree"
in_root "$first" "cd /tmp && /root/pelvan37/$example > /dev/null" || failed "the README's aid example failed from /tmp"
in_root "$first" 'make -s -C pelvan37 run ARGS=--contents | grep -q "Demo Reviews"' || failed "make run ARGS=--contents failed"
timed "packages for make test" retry in_root "$first" "pelvan37/scripts/install-deps.sh test" ||
  unreachable "the test suite's packages could not be installed"
timed "make test" in_root "$first" 'make -C pelvan37 test JOBS=$JOBS' || failed "make test failed"
say "the clone after make test: $(in_root "$first" 'du -sh pelvan37 | cut -f1')"
umount -R "$first/dev" "$first/proc" "$first/sys"
mounted=""
rm -rf --one-file-system "$first"

# The second root, as Debian's own builders have it: build-essential, then the Build-Depends.
second=$work/deb
timed "build root (build-essential)" retry make_root "$second" build-essential ||
  unreachable "the build root could not be made"
enter "$second"
mkdir "$second/root/pelvan37"
git -C "$top" archive HEAD | tar -xf - -C "$second/root/pelvan37"
timed "Build-Depends" retry in_root "$second" "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q ./pelvan37" ||
  unreachable "the Build-Depends could not be installed"
timed "dpkg-buildpackage" in_root "$second" 'cd pelvan37 && DEB_BUILD_OPTIONS=parallel=$JOBS dpkg-buildpackage -b -us -uc' ||
  failed "the package build failed"
ls "$second"/root/pelvan37_*.deb >/dev/null || failed "the package build left no .deb"
# The package's own tests (debian/tests), on the package installed in that root.
timed "debian/tests" in_root "$second" 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./pelvan37_*_*.deb && AUTOPKGTEST_TMP=$(mktemp -d) sh pelvan37/debian/tests/headless' ||
  failed "debian/tests failed on the installed package"

say "passed; times:$times"
