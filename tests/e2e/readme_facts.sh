#!/bin/sh
# README's tables of keys, options, settings and exit statuses are the program's, whole: the
# README as pelvan37-facts writes it from the program's tables is the README. A copy with one
# cell changed, or with a table's mark gone, fails, so that the check is seen to bite.
# usage: readme_facts.sh PELVAN37-FACTS README
set -eu
facts=$1 readme=$2
. "$(dirname "$0")/lib/harness.sh"
make_work facts
"$facts" readme "$readme" > "$work/readme" || fail "pelvan37-facts could not write the README's tables"
diff -u "$readme" "$work/readme" > "$work/diff" ||
  { cat "$work/diff"; fail "README's tables are not the program's; rewrite them with: $facts readme $readme > new && mv new $readme"; }

# A cell changed (an option's text, in the table after its mark) is rewritten.
awk '/^<!-- facts: options -->$/ { mark = 1 } mark && /^\| `--version`/ { sub(/ends/, "exits"); mark = 0 } { print }' \
  "$readme" > "$work/changed"
! cmp -s "$readme" "$work/changed" || fail "the planted change was not made"
"$facts" readme "$work/changed" | cmp -s - "$readme" || fail "a changed cell of the options was not rewritten"
# A table without its mark is missed, and said so.
grep -v '^<!-- facts: settings -->$' "$readme" > "$work/unmarked"
if "$facts" readme "$work/unmarked" > /dev/null 2> "$work/err"; then fail "a README without the settings' mark passed"; fi
grep -q 'settings' "$work/err" || fail "the missing mark was not named: $(cat "$work/err")"
echo "readme facts: ok"
