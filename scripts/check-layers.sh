#!/bin/sh
# Keeps the layers honest: fails, naming the file and the line, when a layer includes one above
# it (directly or through the headers it includes), or when SDL or termios leak out of their host.
#   pager/, scroller/  never reach driver/, programs/ or hosts/
#   runtime/           never reaches pager/, scroller/, driver/, programs/ or hosts/
#   platform/ (outside hosts/) never reaches the program's folders or a host
#   SDL only in the window host (hosts/window*) and its tests;
#   termios only in the terminal host (hosts/terminal*) and its tests.
# usage: check-layers.sh [SOURCE_DIR]
set -eu
cd "${1:-$(dirname "$0")/..}"
broken=0

# The repository files FILE includes with quotes, and theirs in turn (one a line).
reach() {
  todo=$1 seen=""
  while [ -n "$todo" ]; do
    set -- $todo
    file=$1; shift; todo="$*"
    case " $seen " in *" $file "*) continue ;; esac
    seen="$seen $file"
    dir=$(dirname "$file")
    for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
      target=$(realpath -m --relative-to=. "$dir/$inc")
      [ -f "$target" ] || continue
      echo "$file $target"
      todo="$todo $target"
    done
  done
}

# check LAYER_GLOB FORBIDDEN_REGEX WHY
check() {
  for file in $1; do
    [ -f "$file" ] || continue
    reach "$file" | while read -r from to; do
      if printf '%s\n' "$to" | grep -Eq "$2"; then
        line=$(grep -n "#[[:space:]]*include[[:space:]]*\".*$(basename "$to")\"" "$from" | head -n 1 | cut -d: -f1)
        echo "$from:$line: includes $to ($3; reached from $file)"
      fi
    done
  done
}

sources=$(find platform hosts pager scroller runtime driver programs tools tests bench \( -name '*.cpp' -o -name '*.h' \) -print | sort)
report=$(
  check "pager/*.cpp pager/*.h scroller/*.cpp scroller/*.h" '^(driver|programs|hosts)/' "pager/ and scroller/ sit below the driver and the hosts"
  check "runtime/*.cpp runtime/*.h" '^(pager|scroller|driver|programs|hosts)/' "runtime/ sits below the program's parts"
  check "platform/*.cpp platform/*.h" '^(runtime|pager|scroller|driver|programs|hosts)/' "the emulated PC knows neither the program nor its hosts"
  grep -En '#[[:space:]]*include[[:space:]]*[<"]SDL|\bSDL_[A-Za-z]' $sources |
    grep -Ev '^(hosts/window/[^:]*|tests/window[^/]*):' | sed 's/$/  (SDL outside the window host)/' || true
  grep -En '#[[:space:]]*include[[:space:]]*<termios\.h>|\b(tcgetattr|tcsetattr|cfmakeraw)\b|struct termios' $sources |
    grep -Ev '^(hosts/terminal/[^:]*|tests/terminal[^/]*|tests/reliability[^/]*):' | sed 's/$/  (termios outside the terminal host)/' || true
)
if [ -n "$report" ]; then
  printf '%s\n' "$report" | sort -u >&2
  echo "check-layers: the layers are broken (see above)" >&2
  exit 1
fi
echo "check-layers: every layer includes only what lies below it"
