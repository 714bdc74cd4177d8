# What the find tests expect, from the issue's text as --text gives it (in $work/text): sourced
# after the harness by the scripts beside it.

# find_line TEXT FROM WAY: the first line after line FROM (before it, WAY b; forward, f) whose
# shown part, its first 79 characters, holds TEXT in any case, wrapping once round the issue.
find_line() {
  /usr/bin/python3 - "$work/text" "$@" <<'PY'
import sys
path, text, start, way = sys.argv[1], sys.argv[2].casefold(), int(sys.argv[3]), sys.argv[4]
lines = open(path, encoding="utf-8").read().split("\n")[:-1]
n = len(lines)
step = 1 if way == "f" else -1
print(next((start + step * k) % n for k in range(1, n + 1) if text in lines[(start + step * k) % n][:79].casefold()))
PY
}
# page_top LINE: the top line of the page that shows LINE on its third row, or as near as the
# first and the last page allow.
page_top() {
  lines=$(wc -l < "$work/text")
  top=$(($1 - 2))
  [ "$top" -ge 0 ] || top=0
  [ "$top" -le $((lines - 24)) ] || top=$((lines - 24))
  echo "$top"
}
