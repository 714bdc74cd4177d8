#!/bin/sh
# pelvan37 on the terminal host in tmux pages through a document of every byte value, escape
# sequences of every kind (titles, window names, clipboard writes, device strings, queries,
# modes, colours), C1 controls and broken UTF-8. While it runs and after it has ended, tmux's
# pane title, window name, paste buffers and terminal modes are as they were before.
# usage: hostile.sh PELVAN37 RELIABILITY_SHELL EXPECTED_SIZE
set -eu
context() { echo "a hostile document"; }
. "$(dirname "$0")/lib.sh"  # its DATAFILE argument is the size here
size=$3
work=$(mktemp -d /tmp/pelvan37-hostile-XXXXXX)

# The hostile lines: every byte but CR and Ctrl-Z, 32 to a line, then the sequences.
hostile() {
  i=0
  while [ "$i" -lt 256 ]; do
    if [ "$i" -ne 13 ] && [ "$i" -ne 26 ]; then printf "\\$(printf '%03o' "$i")"; fi
    i=$((i + 1))
    [ $((i % 32)) -eq 0 ] && printf '\r\n'
  done
  printf '\033]0;owned title\007\r\n\033]2;owned\033\\\r\n\033k window name \033\\\r\n'
  printf '\033]52;c;b3duZWQ=\007\r\n\033]52;p;b3duZWQ=\033\\\r\n\033Ptmux;\033\033]52;c;b3duZWQ=\007\033\\\r\n'
  printf '\033P+q544e\033\\\033P$qm\033\\\r\n\033[6n\033[c\033[>c\033Z\033[18t\r\n'
  printf '\033[2J\033[H\033c\033[?1049l\033[?25h\033[?47l\r\n'
  printf '\033[?1000h\033[?1006h\033[?2004h\033[?1h\033=\033[?5h\033[4h\033[?6h\033[?7l\r\n'
  printf '\033]10;#ff0000\007\033]11;#00ff00\007\033]4;1;#123456\007\r\n'
  printf '\033_apc\033\\\033^pm\033\\\033Xsos\033\\\r\n'
  printf '\233''2J\235''0;c1 title\007\220''dcs\234\233?1049l\205\204\215\r\n'
  printf '\302\233''2J\302\235''0;utf8 title\302\234\342\200\256\r\n'
  printf '\300\257\355\240\200\370\210\200\200\200\200\277\376\377\r\n'
  printf '\016\033(0lqqk\017\033#8\033%%G\030\r\n'
}
hostile > "$work/head"
head_size=$(wc -c < "$work/head")
{
  cat "$work/head"
  awk -v n=$((size - 2 * head_size - 40)) 'BEGIN { while (len < n) { s = sprintf("an ordinary line, number %d\r\n", i++); printf "%s", s; len += length(s) } }'
  cat "$work/head"
} > "$work/doc"
pad=$((size - $(wc -c < "$work/doc")))
[ "$pad" -ge 0 ] || fail "the document came out too long"
{ cat "$work/doc"; printf "%${pad}s" ''; } > "$work/Pelvan37.Dat"
[ "$(wc -c < "$work/Pelvan37.Dat")" -eq "$size" ] || fail "the document is not $size bytes"

tmux_conf=$work/tmux.conf
cat > "$tmux_conf" <<'CONF'
set -g set-clipboard on
set -g allow-rename on
set -g automatic-rename off
CONF
# The pane's title is set in its own output, ahead of the reader: set from outside, it could land
# after the reader has saved the title it gives back at the end.
tmux_session 80 25 "printf '\\033]2;the pane before\\007'; exec '$jobshell' '$work' env PELVAN37_HOST=terminal '$bin'"
state() {
  tmux -L "$sock" display-message -p -t t '#{pane_title}|#{window_name}|#{insert_flag}|#{keypad_cursor_flag}|#{keypad_flag}|#{mouse_any_flag}|#{mouse_sgr_flag}|#{mouse_all_flag}|#{origin_flag}|#{pane_in_mode}'
  tmux -L "$sock" list-buffers
}
wait_until '[ "$(title)" = "the pane before" ]'
before=$(state)
wait_until '[ -s "$work/pid" ]'
wait_until 'screen | LC_ALL=C grep -q "$braille"'
tmux -L "$sock" send-keys -t t Enter
wait_until 'screen | grep -q "<-Line"'
sleep 0.3
[ "$(state)" = "$before" ] || fail "on the first page: $(state), was $before"
for key in PgDn PgDn Down End PgUp Up Home; do
  tmux -L "$sock" send-keys -t t "$key"
  sleep 0.15
  [ "$(state)" = "$before" ] || fail "after $key: $(state), was $before"
done
tmux -L "$sock" send-keys -t t Escape
wait_until 'screen | LC_ALL=C grep -q "$braille"' 5 "the farewell"
tmux -L "$sock" send-keys -t t Enter
wait_until '[ -s "$work/status" ]'
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
cmp -s "$work/before" "$work/after" || fail "stty -g changed"
[ "$(state)" = "$before" ] || fail "after the end: $(state), was $before"
[ "$(tmux -L "$sock" display-message -p -t t '#{alternate_on} #{cursor_flag} #{wrap_flag}')" = "0 1 1" ] \
  || fail "alternate screen, cursor, wrap: $(tmux -L "$sock" display-message -p -t t '#{alternate_on} #{cursor_flag} #{wrap_flag}')"
screen | grep -q "shell before" || fail "the shell's screen is not back"
echo "hostile: title, name, buffers and modes unchanged over a whole session"
