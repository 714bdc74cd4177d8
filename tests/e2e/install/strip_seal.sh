#!/bin/sh
# pelvan37 stripped the way Debian's packaging strips it, then sealed again, passes its own
# check (the title leads to the pager); stripped without the new seal, or with one byte changed
# after it, it shows the failure banner, which one key ends. The window module likewise.
# usage: strip_seal.sh PELVAN37 SEALER DATAFILE
bin=$1 sealer=$2 data=$3
. "$(dirname "$0")/../terminal/lib.sh"
command -v strip >/dev/null && command -v objdump >/dev/null || { echo "binutils are missing"; exit 77; }
setup
failed_check_status=1

# Runs $work/$1 in a fresh 80x25 tmux session.
run() {
  new_server
  rm -f "$work/status" "$work/pid" "$work/before" "$work/after"
  start 80 25 "$(reader_command "./$1")"
}

cp "$bin" "$work/sealed"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$work/sealed"
cp "$work/sealed" "$work/unsealed"
"$sealer" "$work/sealed" || fail "the sealer refused the stripped file"
cmp -s "$bin" "$work/sealed" && fail "strip changed nothing"

run sealed
wait_banner
keys Enter
wait_for '<-Line'
keys Escape
wait_banner
keys Enter
expect_end 0

# One byte changed: the last byte of the file (the section headers, never loaded), and one of
# the digest bytes in the seal slot (16 bytes of magic, 8 of offset, then the digest).
size=$(wc -c < "$work/sealed")
slot_at=$(objdump -h "$work/sealed" | awk '$2 == ".pelvan37_seal" { print $6 }')
[ -n "$slot_at" ] || fail "no seal section in the file"
slot_at=$((0x$slot_at))
flip() {  # copies $work/sealed to $work/$1 with the byte at offset $2 inverted
  cp "$work/sealed" "$work/$1"
  old=$(od -An -tu1 -j "$2" -N1 "$work/$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((255 - old)))" | dd of="$work/$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
  cmp -s "$work/sealed" "$work/$1" && fail "byte $2 of $1 did not change"
  return 0
}
flip last-byte $((size - 1))
flip digest-byte $((slot_at + 16 + 8 + 5))

for altered in unsealed last-byte digest-byte; do
  run "$altered"
  wait_banner
  keys Enter
  # The title would go on to the pager, which waits for keys: ending here is the failure banner.
  expect_end "$failed_check_status"
  echo "$altered: the failure banner"
done
# The window host's module and the program, both stripped the same way: the program refuses the
# stripped module until it is sealed again with it, as the package's build does, and then loads
# it. Without a display the window cannot start either way: the program's word on standard error
# tells the two apart.
module=$(dirname "$bin")/pelvan37-window.so
if [ -e "$module" ]; then
  mkdir "$work/pair"
  cp "$bin" "$module" "$work/pair/"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$work/pair/pelvan37" "$work/pair/pelvan37-window.so"
  try_window() {  # $1: refused or loaded
    (cd "$work" && timeout 20 env -i PATH="$PATH" PELVAN37_HOST=window ./pair/pelvan37 </dev/null >/dev/null 2>"$work/stderr") &&
      fail "a window run without a display ended with 0"
    grep -q "window host cannot start" "$work/stderr" || fail "the window run said: $(cat "$work/stderr")"
    if grep -q "pelvan37-window.so is not the window module this pelvan37 was built with" "$work/stderr"; then
      said=refused
    else
      said=loaded
    fi
    [ "$said" = "$1" ] || fail "the stripped module was $said, not $1: $(cat "$work/stderr")"
  }
  "$sealer" "$work/pair/pelvan37" || fail "the sealer refused the stripped program"
  try_window refused
  "$sealer" "$work/pair/pelvan37" --module "$work/pair/pelvan37-window.so" || fail "the sealer refused the pair"
  try_window loaded
  echo "the window module: recorded again after the strip"
fi
echo "strip_seal: ok"
