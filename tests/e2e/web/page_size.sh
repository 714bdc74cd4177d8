#!/bin/sh
# The page's weight as a browser fetches it from a server that packs with gzip: at most 150 KiB.
# usage: page_size.sh PAGE   (skipped when the page has not been built: make web)
set -eu
page=$1
. "$(dirname "$0")/../lib/harness.sh"
[ -s "$page" ] || { echo "no page at $page (make web builds it): skipped"; exit 77; }
limit=153600
size=$(gzip -9 -c "$page" | wc -c)
echo "the page: $(wc -c < "$page") bytes, $size bytes gzip -9 (at most $limit)"
[ "$size" -le "$limit" ] || fail "the page weighs $size bytes gzip -9, more than 150 KiB"
