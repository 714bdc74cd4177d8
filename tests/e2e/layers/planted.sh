#!/bin/sh
# The layer check and the build against planted back-edges: in a scratch copy of the tree, each
# kind of edge a layer must not have is added to one file, and the check (and, for an include
# that only an include directory would place, the compiler) must refuse it, naming the file.
# usage: planted.sh SOURCE_DIR BUILD_DIR (a configured build: its compile_commands.json)
set -eu
. "$(dirname "$0")/../lib/harness.sh"
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
make_work layers

# The tree's sources and build files, without its build folders.
mkdir "$work/clean"
(cd "$source_dir" && tar -cf - --exclude='./build*' --exclude=./.git --exclude=./b ./platform ./hosts ./runtime \
  ./scroller ./pager ./driver ./aids ./programs ./tools ./tests ./bench ./scripts) | tar -xf - -C "$work/clean"

# check TREE [OUT]: the layer check on TREE, its report in OUT ($work/out unless given).
check() { sh "$1/scripts/check-layers.sh" "$1" > "${2:-$work/out}" 2>&1; }
check "$work/clean" || { cat "$work/out" >&2; fail "the check refuses the tree as it is"; }

# The compiler's own command for a file of the tree, run on the same file of the copy COPY.
compile() {
  /usr/bin/python3 - "$build_dir/compile_commands.json" "$source_dir" "$1" "$2" <<'EOF' > "$work/compile"
import json, shlex, sys
commands, source, copy, path = sys.argv[1:]
entry = next(e for e in json.load(open(commands)) if e["file"] == f"{source}/{path}")
words = shlex.split(entry["command"])
out = words.index("-o")
del words[out:out + 2]
words = [w.replace(source, copy) for w in words] + ["-fsyntax-only"]
print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(words))
EOF
  sh "$work/compile" > "$work/compiler" 2>&1
}
compile "$work/clean" pager/pager.cpp || { cat "$work/compiler" >&2; fail "the pager does not compile as it is"; }

# kind | file planted in | line added | what the check's report must hold
cases='relative|pager/pager.cpp|#include "../driver/driver.h"|pager/pager.cpp:.*driver/driver.h, which pager/ may not reach
an aid from the pager|pager/pager.cpp|#include "../aids/go_to.h"|pager/pager.cpp:.*aids/go_to.h, which pager/ may not reach
an aid from a host|hosts/terminal/terminal_draw.cpp|#include "../../aids/find.h"|hosts/terminal/terminal_draw.cpp:.*aids/find.h, which hosts/terminal/ may not reach
include directory|pager/pager.cpp|#include "console.h"|pager/pager.cpp:.*"console.h", which names no file of the tree
transitive|runtime/banners.h|#include "../pager/pager.h"|runtime/banners.h:.*pager/pager.h, which scroller/ may not reach (from scroller/scroller.cpp)
SDL outside its host|pager/pager.cpp|#include <SDL2/SDL.h>|pager/pager.cpp:.*SDL outside the window host
termios outside its host|hosts/window/window_keys.cpp|#include <termios.h>|hosts/window/window_keys.cpp:.*termios outside the terminal host
a folder without a rule|extras/extra.cpp|#include "../platform/machine.h"|extras/extra.cpp: no layer rule covers extras/
an include directory lent|platform/CMakeLists.txt|target_include_directories(platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})|platform/CMakeLists.txt:.*make it PRIVATE'

# Each case in a copy of its own, all side by side, then each one's verdict in turn.
planted() {
  tree=$work/tree.$1 out=$work/out.$1
  cp -R "$work/clean" "$tree"
  mkdir -p "$(dirname "$tree/$3")"
  # After the file's own includes, where an edge is usually added.
  printf '%s\n' "$4" >> "$tree/$3"
  if check "$tree" "$out"; then fail "$2: the check passes $3 with: $4"; fi
  grep -q -- "$5" "$out" || { cat "$out" >&2; fail "$2: the report does not say: $5"; }
  echo "ok: $2 refused"
}
n=0 pids=""
while IFS='|' read -r kind file line want; do
  n=$((n + 1))
  planted "$n" "$kind" "$file" "$line" "$want" &
  pids="$pids $!"
done <<CASES
$cases
CASES
for pid in $pids; do wait "$pid" || fail "a planted edge was not refused"; done

# An include that resolves only through another folder's include directory does not build either.
rm -rf "$work/tree"
cp -R "$work/clean" "$work/tree"
printf '#include "console.h"\n' >> "$work/tree/pager/pager.cpp"
if compile "$work/tree" pager/pager.cpp; then fail "the pager compiles with #include \"console.h\": an include directory leaks"; fi
grep -q 'console.h' "$work/compiler" || { cat "$work/compiler" >&2; fail "the compiler fails, but not on console.h"; }
echo "ok: the compiler refuses an include only an include directory would place"
