# What the find tests expect, from the issue's text as --text gives it (in $work/text): sourced
# after the harness by the scripts beside it.

# find_top TEXT TOP WAY: the top line of the page a find for TEXT from the page with top line
# TOP shows, forward (WAY f) or backward (b): the first line after TOP (before it) whose shown
# part, its first 79 characters, holds TEXT in any case, wrapping once round the issue; on the
# page's third row, or as near as the first and the last page allow.
find_top() {
  /usr/bin/python3 - "$work/text" "$@" <<'PY'
import sys
path, text, top, way = sys.argv[1], sys.argv[2].casefold(), int(sys.argv[3]), sys.argv[4]
lines = open(path, encoding="utf-8").read().split("\n")[:-1]
n = len(lines)
order = [(top + k) % n for k in range(1, n + 1)] if way == "f" else [(top - k) % n for k in range(1, n + 1)]
hit = next(i for i in order if text in lines[i][:79].casefold())
print(min(max(hit - 2, 0), n - 24))
PY
}
