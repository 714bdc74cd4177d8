#!/bin/sh
# README's tables of keys, options, settings and exit statuses are the program's, whole: the
# README as pelvan37-facts writes it from the program's tables is the README.
# usage: readme_facts.sh PELVAN37-FACTS README
set -eu
facts=$1 readme=$2
. "$(dirname "$0")/lib/harness.sh"
make_work facts
"$facts" readme "$readme" > "$work/readme" || fail "pelvan37-facts could not write the README's tables"
diff -u "$readme" "$work/readme" > "$work/diff" ||
  { cat "$work/diff"; fail "README's tables are not the program's; rewrite them with: $facts readme $readme > new && mv new $readme"; }
echo "readme facts: ok"
