#!/bin/sh
# The terminal host's read() calls on the terminal, counted by strace in an 80x25 tmux: during
# the title banner (per frame, a frame being one ppoll) and per Down key in the pager, with how
# many of them found nothing (EAGAIN).
# usage: bench/terminal_reads.sh PELVAN37 DATAFILE [DOWNS]   (needs strace and tmux)
set -eu
bin=$(realpath "$1")
data=$(realpath "$2")
downs=${3:-20}
command -v strace >/dev/null || { echo "strace is missing" >&2; exit 77; }
. "$(dirname "$0")/../tests/e2e/lib/harness.sh"
. "$(dirname "$0")/../tests/e2e/lib/tmux.sh"
make_work reads
cp "$data" "$work/Pelvan37.Dat"
t() { tmux_do "$@"; }
tmux_session 80 25 "strace -e trace=openat,read,ppoll,poll -o '$work/trace' env PELVAN37_HOST=terminal '$bin'; sleep 60"
for _ in $(seq 50); do grep -q '/dev/tty' "$work/trace" 2>/dev/null && break; sleep 0.1; done
fd=$(grep '"/dev/tty"' "$work/trace" | sed 's/.*= //' | head -1)
[ -n "$fd" ] || { echo "the reader did not open the terminal" >&2; exit 1; }
# The terminal's reads: those on its fd after it was opened (the loader used the number before).
tty_reads() { awk -v fd="read($fd," '/"\/dev\/tty"/ { open = 1; next } open && index($0, fd) == 1' "$work/trace"; }
reads() { tty_reads | wc -l; }
empty() { tty_reads | grep -c EAGAIN || true; }
polls() { grep -c '^ppoll(' "$work/trace" || true; }
looks() { grep -c '^poll(\[{fd='"$fd"', events=POLLIN}' "$work/trace" || true; }  # input looked for between sleeps
sleep 3
r0=$(reads) e0=$(empty) p0=$(polls) l0=$(looks)
t send-keys -t t Enter
sleep 1
r1=$(reads) e1=$(empty) l1=$(looks)
i=0
while [ "$i" -lt "$downs" ]; do t send-keys -t t Down; sleep 0.15; i=$((i + 1)); done
sleep 0.5
r2=$(reads) e2=$(empty) l2=$(looks)
awk -v r="$r0" -v e="$e0" -v p="$p0" -v dr=$((r2 - r1)) -v de=$((e2 - e1)) -v n="$downs" -v l0="$l0" -v dl=$((l2 - l1)) 'BEGIN {
  printf "banner: %d frames, %.2f reads a frame (%.2f EAGAIN), %.2f polls between sleeps\n", p, r / p, e / p, l0 / p
  printf "pager: %d Downs, %.2f reads a Down (%.2f EAGAIN), %.2f polls between sleeps\n", n, dr / n, de / n, dl / n }'
