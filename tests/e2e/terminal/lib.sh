# Helpers for running pelvan37 on the terminal host inside a private tmux server.
# Sourced by the scripts beside it, which set: bin sim data glyphs (and call setup).
set -eu

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${sock:-}" ]; then
    echo "--- screen:" >&2
    tmux -L "$sock" capture-pane -p -t t 2>/dev/null >&2 || true
  fi
  exit 1
}

setup() {
  command -v tmux >/dev/null || { echo "tmux is missing"; exit 77; }
  work=$(mktemp -d /tmp/pelvan37-tmux-XXXXXX)
  sock_base=pelvan37-$$-$(basename "$work") servers=1
  sock=$sock_base-1
  cp "$data" "$work/Pelvan37.Dat"
  trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}

# Ends this script's tmux server and moves to a new one, on a socket of its own: a server told
# to end goes on listening for a moment, and a session started on its socket then dies with it
# ("server exited unexpectedly").
new_server() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  servers=$((servers + 1))
  sock=$sock_base-$servers
}

# Starts a session of the given size running the shell command $3 in $work.
start() {
  tmux -L "$sock" -f /dev/null new-session -d -s t -x "$1" -y "$2" -c "$work" "$3"
  tmux -L "$sock" set-option -g status off
}

# The reader under the terminal host, its pid in $work/pid, its exit status in $work/status,
# the terminal settings before and after in $work/before and $work/after.
reader_command() {
  echo "stty -g > before; printf 'shell before\n'; sh -c 'echo \$\$ > pid; exec env PELVAN37_HOST=terminal $*' ; echo \$? > status; stty -g > after; sleep 600"
}

screen() { tmux -L "$sock" capture-pane -p -t t; }
title() { tmux -L "$sock" display-message -p -t t '#{pane_title}'; }
# The number the status row of snapshot $1 shows (columns 2-6).
snapshot_number() { snapshot_rows "$1" | sed -n 25p | cut -f1 | cut -c2-6 | tr -d ' '; }
screen_sgr() { tmux -L "$sock" capture-pane -p -e -t t; }
keys() { tmux -L "$sock" send-keys -t t "$@"; }

# Waits (at most $2 seconds, default 10) until the screen matches the grep pattern $1.
wait_for() {
  tries=$(( ${2:-10} * 10 ))
  while [ "$tries" -gt 0 ]; do
    screen | LC_ALL=C grep -q -- "$1" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  fail "waited for: $1"
}

# Waits (at most $2 seconds, default 5) until the pane's title is $1.
wait_title() {
  tries=$(( ${2:-5} * 10 ))
  while [ "$tries" -gt 0 ]; do
    [ "$(title)" = "$1" ] && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  fail "the title is '$(title)', want '$1'"
}

wait_file() {
  tries=$(( ${2:-10} * 10 ))
  while [ "$tries" -gt 0 ]; do
    [ -s "$1" ] && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  fail "waited for the file $1"
}

# The banner is drawn in braille: its bytes start E2 A0-A3.
braille=$(printf '\342[\240\241\242\243]')
wait_banner() { wait_for "$braille" "${1:-10}"; }

# Runs the simulator with a script over a copy of the data; the report lands in $work/sim.json.
simulate() {
  mkdir -p "$work/sim"
  cp "$data" "$work/sim/Pelvan37.Dat"
  (cd "$work/sim" && printf '%s\n' "$1" | timeout 60 "$sim" --report ../sim.json >/dev/null) || fail "the simulator"
}

# The walk the page tests take: the title, a key, the first page (snapshot "first"), End
# (snapshot "end"), ESC, the farewell, a key.
simulate_walk() {
  simulate 'frames 100
key Enter
ms 400
snap first
key End
ms 400
snap end
key Esc
frames 100
key Enter'
}

# The 25 rows of snapshot $1 of the last simulation, as "text<TAB>hex" lines: the glyphs of
# the cells, then their character and attribute bytes.
snapshot_rows() {
  LC_ALL=C awk -v name="\"$1\": {" '{ s = substr($0, index($0, name)); s = substr(s, index(s, "\"vram\": [") + 9)
    print substr(s, 1, index(s, "]") - 1) }' "$work/sim.json" |
    LC_ALL=C tr -d '" ' | LC_ALL=C tr ',' '\n' |
    LC_ALL=C awk -v glyphs="$glyphs" '
      BEGIN { while ((getline line < glyphs) > 0) if (line !~ /^#/) g[substr(line, 1, 2)] = substr(line, 11) }
      { text = ""
        for (i = 0; i < 80; i++) { c = toupper(substr($0, 4 * i + 1, 2)); t = g[c]
          if (c == "00" || c == "FF" || t == "") t = " "; text = text t }
        sub(/ +$/, "", text); print text "\t" $0 }'
}

# Checks that the terminal shows snapshot $1: every row's text, and every cell's colours as the
# 16 ANSI colours (COLORTERM unset) from its attribute: the foreground of a character, the
# background of a blank (an erased blank has no foreground to show).
# With $2, only the first $2 rows (a terminal of 24 rows shows the text screen without its last).
expect_snapshot() {
  rows=${2:-25}
  snapshot_rows "$1" > "$work/want-all"
  [ "$(wc -l < "$work/want-all")" -eq 25 ] || fail "snapshot $1 not found"
  head -"$rows" "$work/want-all" > "$work/want"
  screen > "$work/got"
  cut -f1 "$work/want" > "$work/want-text"
  head -"$rows" "$work/got" | sed 's/ *$//' > "$work/got-text"
  cmp -s "$work/want-text" "$work/got-text" || { diff "$work/want-text" "$work/got-text" >&2 || true; fail "the screen is not snapshot $1"; }
  screen_sgr | head -"$rows" > "$work/got-sgr"
  LC_ALL=C awk -v want="$work/want" '
    BEGIN { split("0 4 2 6 1 5 3 7", ansi, " "); r = 0; fg = "default"; bg = "default"
      while ((getline line < want) > 0) { split(line, f, "\t"); hex[++r] = f[2] } }
    { row++; col = 0; s = $0  # tmux carries the attributes over from the line before
      while (length(s) > 0) {
        if (substr(s, 1, 2) == "\033[") {
          m = match(s, /^\033\[[0-9;]*m/); if (!m) { s = substr(s, 2); continue }
          n = split(substr(s, 3, RLENGTH - 3), p, ";"); if (n == 0) { n = 1; p[1] = 0 }
          for (i = 1; i <= n; i++) { v = p[i] + 0
            if (v == 0) { fg = "default"; bg = "default" }
            else if (v == 39) fg = "default"
            else if (v == 49) bg = "default"
            else if (v >= 30 && v <= 37) fg = v - 30
            else if (v >= 90 && v <= 97) fg = v - 90 + 8
            else if (v >= 40 && v <= 47) bg = v - 40
            else if (v == 38 && p[i + 1] == 5) { fg = p[i + 2] + 0; i += 2 }
            else if (v == 38 && p[i + 1] == 2) { fg = "rgb"; i += 4 }
            else if (v == 48 && (p[i + 1] == 5)) { bg = p[i + 2] + 0; i += 2 }
            else if (v == 48 && (p[i + 1] == 2)) { bg = "rgb"; i += 4 } }
          s = substr(s, RLENGTH + 1); continue }
        ch = substr(s, 1, 1); s = substr(s, 2)
        while (length(s) > 0 && substr(s, 1, 1) >= "\200" && substr(s, 1, 1) < "\300") { ch = ch substr(s, 1, 1); s = substr(s, 2) }
        code = substr(hex[row], 4 * col + 1, 2); attr = substr(hex[row], 4 * col + 3, 2)
        if (code == "20" || code == "00" || code == "ff") {
          a = index("0123456789abcdef", substr(attr, 1, 1)) - 1
          want = ansi[a % 8 + 1]
          if (bg != want) { printf "row %d col %d: background %s, want %s\n", row, col + 1, bg, want; bad++ }
        } else if (code != "") {
          a = index("0123456789abcdef", substr(attr, 2, 1)) - 1
          want = ansi[a % 8 + 1] + (a >= 8 ? 8 : 0)
          if (fg != want) { printf "row %d col %d: colour %s, want %s\n", row, col + 1, fg, want; bad++ } }
        col++ } }
    END { exit bad > 0 }' "$work/got-sgr" >&2 || fail "colours of snapshot $1"
}

# The reader's end: its exit status $1, and the terminal settings as they were.
expect_end() {
  wait_file "$work/status" 10
  [ "$(cat "$work/status")" = "$1" ] || fail "exit status $(cat "$work/status"), want $1"
  wait_file "$work/after" 5
  cmp -s "$work/before" "$work/after" || fail "stty -g changed: $(cat "$work/before") / $(cat "$work/after")"
  wait_for "shell before" 5
}
