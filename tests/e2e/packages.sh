#!/bin/sh
# The Debian packages are listed once (scripts/packages.txt): debian/control's Build-Depends are
# exactly its packages for building and for the package build's tests, and the README, which
# points to scripts/install-deps.sh, names no package the list lacks.
# usage: packages.sh SOURCE_DIR
set -eu
. "$(dirname "$0")/lib/harness.sh"
cd "$1"
make_work packages

sed 's/#.*//' scripts/packages.txt | awk '{ for (i = 2; i <= NF; i++) if ($i == "build" || $i == "check") { print $1; next } }' |
  sort > "$work/listed"
[ -s "$work/listed" ] || fail "scripts/packages.txt lists nothing to build with"
# The field's lines up to the next field, without versions and debhelper's own compatibility.
awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[A-Za-z-]+:/ && !/^Build-Depends:/ { on = 0 } on' debian/control |
  tr ',' '\n' | sed 's/(.*)//; s/\[.*\]//; s/<.*>//; s/[[:space:]]//g' | grep -v -e '^$' -e '^debhelper-compat$' | sort > "$work/control"
[ -s "$work/control" ] || fail "debian/control has no Build-Depends"
if ! cmp -s "$work/listed" "$work/control"; then
  diff "$work/listed" "$work/control" | sed -n 's/^< /only in scripts\/packages.txt: /p; s/^> /only in debian\/control: /p' >&2
  fail "debian/control's Build-Depends and scripts/packages.txt disagree"
fi

sed 's/#.*//' scripts/packages.txt | awk 'NF { print $1 }' | sort > "$work/all"
grep -Eo '\b(lib[a-z0-9.+-]+-dev|python3-[a-z0-9-]+|fonts-[a-z0-9-]+)\b' README.md | sort -u > "$work/readme" || true
comm -23 "$work/readme" "$work/all" > "$work/unlisted"
[ ! -s "$work/unlisted" ] || fail "README names packages scripts/packages.txt lacks: $(tr '\n' ' ' < "$work/unlisted")"
echo "ok: one list of Debian packages, debian/control and the README agree with it"
