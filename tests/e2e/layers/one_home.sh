#!/bin/sh
# The page's geometry and the status row's layout have one home each: the pager states the
# geometry and the row's columns (pager/pager.h), the driver the row's key help
# (driver/driver.cpp). Fails naming the line when the program's sources (not the tests, the
# benchmarks or the tools) state them again: the key help's words, a definition of the
# geometry's names, or sums and comparisons with 23 or 24, the first status line and the page's
# rows; and fails
# when a planted copy of each kind goes unnoticed, so the check itself is seen to bite.
# usage: one_home.sh SOURCE_DIR
set -eu
. "$(dirname "$0")/../lib/harness.sh"
source_dir=$(cd "$1" && pwd)
make_work one_home

# The offending lines of the tree in $1, one "FILE:LINE: TEXT" each; comments are not code.
offences() {
  (cd "$1" && find platform hosts runtime scroller pager driver aids programs \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.js' \) -print | sort |
    while read -r file; do
      sed 's|//.*$||' "$file" | awk -v f="$file" '
        function say(why) { print f ":" FNR ": " why ": " $0 }
        f != "driver/driver.cpp" && /<-Line|KEYS: \(|PgUp\/PgDn   Home/ { say("the key help") }
        f != "pager/pager.h" && /(^|[^A-Za-z0-9_])(PageRows|FirstStatusLine|StatusRow|StatusNumberColumn|StatusNumberWidth|StatusTextColumn)[ ]*=([^=]|$)/ { say("the geometry defined") }
        f !~ /^pager\// && /([-+][ ]*2[34]([^0-9A-Za-z_.]|$)|(^|[^0-9A-Za-z_.])2[34][ ]*[-+])/ { say("a sum with the geometry") }
        f !~ /^pager\// && /((^|[^<>])[<>]=?|[!=]==?)[ ]*2[34]([^0-9A-Za-z_.]|$)/ { say("a comparison with the geometry") }'
    done)
}

offences "$source_dir" > "$work/found"
if [ -s "$work/found" ]; then cat "$work/found" >&2; fail "the page's geometry or the status row stated outside the pager and the driver"; fi

# Each kind planted in a copy is found.
mkdir "$work/tree"
(cd "$source_dir" && tar -cf - platform hosts runtime scroller pager driver aids programs) | tar -xf - -C "$work/tree"
for plant in 'aids/go_to.cpp|int32_t top = line - 23;|a sum with the geometry' \
             'hosts/terminal/terminal_draw.cpp|constexpr int PageRows = 24;|the geometry defined' \
             'hosts/web/page/aids.js|const match = /(\d+)\s+<-Line/.exec(text);|the key help' \
             'hosts/web/page/aids.js|if (last >= 23) offer();|a comparison with the geometry'; do
  file=${plant%%|*} rest=${plant#*|}
  line=${rest%|*} want=${rest##*|}
  cp "$work/tree/$file" "$work/saved"
  printf '%s\n' "$line" >> "$work/tree/$file"
  offences "$work/tree" > "$work/found"
  grep -q "^$file:.*: $want: " "$work/found" || fail "planted in $file, not found: $line"
  cp "$work/saved" "$work/tree/$file"
  echo "ok: $want found"
done
echo "one home: ok"
