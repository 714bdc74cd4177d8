#!/bin/sh
# The page as one file: its weight as a browser fetches it from a server that packs with gzip, at
# most 150 KiB, and what a search engine or a screen reader takes from its head (a heading, a
# description, the issue's icon).
# usage: page_size.sh PAGE   (skipped when the page has not been built: make web)
set -eu
page=$1
. "$(dirname "$0")/../lib/harness.sh"
[ -s "$page" ] || { echo "no page at $page (make web builds it): skipped"; exit 77; }
limit=153600
size=$(gzip -9 -c "$page" | wc -c)
echo "the page: $(wc -c < "$page") bytes, $size bytes gzip -9 (at most $limit)"
[ "$size" -le "$limit" ] || fail "the page weighs $size bytes gzip -9, more than 150 KiB"
grep -q '<h1 id="heading">Vosk Pelvane-Dorix #37' "$page" || fail "the page has no heading"
grep -q '<meta name="description" content="[^"]\{50,\}">' "$page" || fail "the page has no description"
grep -q '<link rel="icon" type="image/png" href="data:image/png;base64,iVBORw0KGgo' "$page" || fail "the page has no icon of its own"
