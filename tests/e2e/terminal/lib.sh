# Helpers for running pelvan37 on the terminal host inside a private tmux server (the shared
# harness's), in the words of the terminal tests. Sourced by the scripts beside it (and by the
# install tests), which set: bin sim data glyphs (and call setup).
. "$(dirname "$0")/../lib/harness.sh"
. "$(dirname "$0")/../lib/tmux.sh"
fail_detail() { tmux_detail; }

setup() {
  make_work tmux
  cp "$data" "$work/Pelvan37.Dat"
}

# The next session starts on a tmux server of its own.
new_server() { tmux_end; }

# Starts a session of the given size running the shell command $3 in $work.
start() { tmux_session "$1" "$2" "$3"; }

# The reader under the terminal host, its pid in $work/pid, its exit status in $work/status,
# the terminal settings before and after in $work/before and $work/after.
reader_command() {
  echo "stty -g > before; printf 'shell before\n'; sh -c 'echo \$\$ > pid; exec env PELVAN37_HOST=terminal $*' ; echo \$? > status; stty -g > after; sleep 600"
}

# The number the status row of snapshot $1 shows (columns 2-6).
snapshot_number() { snapshot_rows "$1" | sed -n 25p | cut -f1 | cut -c2-6 | tr -d ' '; }

# Waits (at most $2 seconds, default 10) until the screen matches the grep pattern $1.
wait_for() { wait_screen "$1" "${2:-10}"; }

# Waits (at most $2 seconds, default 5) until the pane's title is $1.
wait_title() {
  terminal_title=$1
  wait_until '[ "$(title)" = "$terminal_title" ]' "${2:-5}" "the title '$1'"
}

wait_file() {
  terminal_file=$1
  wait_until '[ -s "$terminal_file" ]' "${2:-10}" "the file $1"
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
# the cells, then their character and attribute bytes (none when there is no such snapshot).
snapshot_rows() {
  /usr/bin/python3 - "$work/sim.json" "$1" "$glyphs" <<'EOF'
import json, sys
report, name, glyphs = sys.argv[1:]
table = {}
for line in open(glyphs, encoding="utf-8"):
    if not line.startswith("#") and len(line) > 10:
        table[line[:2].upper()] = line[10:].rstrip("\n")
for row in json.load(open(report, encoding="utf-8"))["snaps"].get(name, {}).get("vram", []):
    text = ""
    for i in range(80):
        code = row[4 * i:4 * i + 2].upper()
        glyph = table.get(code, "")
        text += " " if code in ("00", "FF") or not glyph else glyph
    print(text.rstrip(" ") + "\t" + row)
EOF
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

# await_snapshot NAME [ROWS]: waits (at most 5 s) for the screen's text to be snapshot NAME's,
# then checks it whole, colours too, as expect_snapshot does (which shows what differs).
await_snapshot() {
  await_rows=${2:-25}
  snapshot_rows "$1" | head -"$await_rows" | cut -f1 > "$work/await-text"
  deadline_in 5
  until screen | head -"$await_rows" | sed 's/ *$//' | cmp -s - "$work/await-text"; do
    before_deadline || break
    sleep 0.05
  done
  expect_snapshot "$@"
}

# The reader's end: its exit status $1, and the terminal settings as they were.
expect_end() {
  wait_file "$work/status" 10
  [ "$(cat "$work/status")" = "$1" ] || fail "exit status $(cat "$work/status"), want $1"
  wait_file "$work/after" 5
  cmp -s "$work/before" "$work/after" || fail "stty -g changed: $(cat "$work/before") / $(cat "$work/after")"
  wait_for "shell before" 5
}
