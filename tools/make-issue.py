#!/usr/bin/env python3
"""Assembles data/Pelvan37.Dat, issue #37 of Vosk Pelvane-Dorix, from data/articles/*.txt.

Each article is a UTF-8 text file named NN-something.txt and taken in name order. 00 is the
title page: exactly 24 lines, copied as it stands. Every other file starts with directives:

    @title Scene News            (the name shown in the heading and in the contents)
    @by Nodebyte                 (optional byline, right-aligned on the heading line)

The assembler puts a framed heading in front of each article; its middle line carries the
number and the title, and that line's 0-based index is what the contents list shows, the way
the pager's status row counts. In the body:

    @@toc NN                     becomes the contents entry of article NN
    {{LINES}} {{BYTES}} {{KB}}   become the issue's own line count and size, right-aligned
                                 in the width of the placeholder, so that columns stay put
    {{=LINES}} ...               the same figures without padding, for running text; in a
                                 line that ends in a box edge the edge stays in its column

The output is code page 437 with CR LF line ends and one Ctrl-Z at the end. A character
without a printable code page 437 glyph, a control character or a line over 79 columns
stops the build with the file and line at fault.

    tools/make-issue.py            writes data/Pelvan37.Dat
    tools/make-issue.py --check    only tells whether data/Pelvan37.Dat is up to date
    tools/make-issue.py --draft    skips the size and line-count limits (while writing)
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
ARTICLES = ROOT / "data" / "articles"
OUTPUT = ROOT / "data" / "Pelvan37.Dat"
GLYPH_TABLE = ROOT / "platform" / "data" / "cp437-unicode.txt"


def pager_figure(name):
    """A figure of the page's geometry, read where the pager states it (pager/pager.h)."""
    match = re.search(r"constexpr \w+ " + name + r" = (\d+);", (ROOT / "pager" / "pager.h").read_text(encoding="utf-8"))
    if not match:
        sys.exit(f"pager/pager.h states no {name}")
    return int(match.group(1))


WIDTH = pager_figure("LineColumns")   # the pager shows this many columns of a line
TITLE_ROWS = pager_figure("PageRows")  # the title page fills the first screen exactly
TOC_WIDTH = 76        # contents entries end in column 76
BORDERS = "│║"        # right edges of boxes
MIN_BYTES, MAX_BYTES = 150_000, 400_000
MIN_LINES, MAX_LINES = 2_500, 8_000


class IssueError(Exception):
    pass


def load_encoder():
    """Unicode character -> cp437 byte, for the printable codes only (20h-7Eh, 80h-FEh).

    The glyph table the emulated PC uses is preferred; the codec of the standard library maps
    the same characters for these codes and serves when the table is not there.
    """
    printable = [c for c in range(0x20, 0xFF) if c != 0x7F]
    table = {}
    if GLYPH_TABLE.exists():
        for line in GLYPH_TABLE.read_text(encoding="utf-8").splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            code, scalar = line.split()[:2]
            table[int(code, 16)] = chr(int(scalar[2:], 16))
    else:
        table = {c: bytes([c]).decode("cp437") for c in printable}
    return {table[c]: c for c in printable}


ENCODE = load_encoder()


def encode_line(text, where):
    out = bytearray()
    for column, ch in enumerate(text, 1):
        if ch not in ENCODE:
            name = f"U+{ord(ch):04X}"
            raise IssueError(f"{where}, column {column}: {name} {ch!r} has no printable "
                             "code page 437 glyph")
        out.append(ENCODE[ch])
    if len(out) > WIDTH:
        raise IssueError(f"{where}: {len(out)} columns, at most {WIDTH}")
    return bytes(out)


class Article:
    def __init__(self, path):
        self.path = path
        self.number = path.name[:2]
        if not re.fullmatch(r"\d\d", self.number):
            raise IssueError(f"{path.name}: the name must start with a two-digit number")
        text = path.read_text(encoding="utf-8")
        if "\r" in text:
            raise IssueError(f"{path.name}: write the source with plain LF line ends")
        self.lines = text.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.title = None
        self.byline = None
        self.first_line = 1      # the source line number of self.lines[0], for messages
        while self.lines and self.lines[0].startswith("@") and not self.lines[0].startswith("@@"):
            key, _, value = self.lines.pop(0).partition(" ")
            self.first_line += 1
            if key == "@title":
                self.title = value.strip()
            elif key == "@by":
                self.byline = value.strip()
            else:
                raise IssueError(f"{path.name}: unknown directive {key}")
        while self.lines and not self.lines[0].strip():
            self.lines.pop(0)
            self.first_line += 1
        while self.lines and not self.lines[-1].strip():
            self.lines.pop()
        if self.number != "00" and not self.title:
            raise IssueError(f"{path.name}: an article needs a @title line")


def heading(article):
    """The framed heading of an article; returns its lines and the index of the title line."""
    left = f"█▓▒░ {article.number} ░▒▓█  {article.title}"
    right = f"by {article.byline}  █▓▒░" if article.byline else "█▓▒░"
    gap = WIDTH - len(left) - len(right)
    if gap < 2:
        raise IssueError(f"{article.path.name}: title and byline too long for the heading")
    return ["", "▄" * WIDTH, left + " " * gap + right, "▀" * WIDTH, ""], 2


def toc_entry(article):
    """'  NN  Title ....... line': the line a reader finds in the contents."""
    head = f"  {article.number}  {article.title} "
    tail = f" {{:>5}}"
    dots = TOC_WIDTH - len(head) - len(tail.format(0))
    if dots < 3:
        raise IssueError(f"{article.path.name}: title too long for the contents")
    return head + "." * dots + tail


def lay_out(articles):
    """All lines of the issue as Unicode text, with the heading index of every article."""
    lines, sources, headings = [], [], {}
    for article in articles:
        if article.number == "00":
            if len(article.lines) != TITLE_ROWS:
                raise IssueError(f"{article.path.name}: the title page must be exactly "
                                 f"{TITLE_ROWS} lines, not {len(article.lines)}")
        else:
            head, title_row = heading(article)
            headings[article.number] = len(lines) + title_row
            lines.extend(head)
            sources.extend([f"{article.path.name}, heading"] * len(head))
        for n, text in enumerate(article.lines):
            lines.append(text.rstrip(" "))
            sources.append(f"{article.path.name}, line {article.first_line + n}")
    return lines, sources, headings


def fill_in(lines, sources, articles, headings, stats, draft):
    by_number = {a.number: a for a in articles}
    listed = []
    out = []
    for text, where in zip(lines, sources):
        m = re.fullmatch(r"@@toc (\d\d)", text.strip())
        if m:
            number = m.group(1)
            if number in headings:
                listed.append(number)
                text = toc_entry(by_number[number]).format(headings[number])
            elif draft:
                text = f"  {number}  (still being written)"
            else:
                raise IssueError(f"{where}: no article {number}")
        elif "@@" in text:
            raise IssueError(f"{where}: unknown placeholder")
        before = len(text)
        for key, value in stats.items():
            field = "{{" + key + "}}"
            text = text.replace(field, value.rjust(len(field)))
            text = text.replace("{{=" + key + "}}", value)
        if len(text) < before and text[-1:] in BORDERS:
            text = text[:-1].ljust(before - 1) + text[-1]   # keep a box's right edge in place
        if "{{" in text:
            raise IssueError(f"{where}: unknown placeholder")
        out.append(text)
    missing = sorted(set(headings) - set(listed))
    if missing:
        raise IssueError(f"contents lack articles {', '.join(missing)}")
    if len(listed) != len(set(listed)):
        raise IssueError("an article is listed twice in the contents")
    return out


def assemble(draft=False):
    paths = sorted(ARTICLES.glob("*.txt"))
    if not paths or paths[0].name[:2] != "00":
        raise IssueError(f"{ARTICLES}: no title page 00-*.txt")
    articles = [Article(p) for p in paths]
    if len({a.number for a in articles}) != len(articles):
        raise IssueError("two articles share a number")
    lines, sources, headings = lay_out(articles)

    # The issue quotes its own size, so settle the figures until they stop changing.
    stats = {"LINES": f"{len(lines):,}", "BYTES": "0", "KB": "0"}
    for _ in range(10):
        text = fill_in(lines, sources, articles, headings, stats, draft)
        data = b"".join(encode_line(t, w) + b"\r\n" for t, w in zip(text, sources)) + b"\x1a"
        new = dict(stats, BYTES=f"{len(data):,}", KB=f"{round(len(data) / 1024)}")
        if new == stats:
            break
        stats = new
    else:
        raise IssueError("the size figures do not settle")

    if draft:
        return data, text, articles, headings
    if not MIN_BYTES <= len(data) <= MAX_BYTES:
        raise IssueError(f"{len(data):,} bytes, outside {MIN_BYTES:,}..{MAX_BYTES:,}")
    if not MIN_LINES <= len(text) <= MAX_LINES:
        raise IssueError(f"{len(text):,} lines, outside {MIN_LINES:,}..{MAX_LINES:,}")
    return data, text, articles, headings


def main(argv):
    check_only = "--check" in argv[1:]
    draft = "--draft" in argv[1:]
    try:
        data, text, articles, headings = assemble(draft)
    except IssueError as e:
        print(f"make-issue: {e}", file=sys.stderr)
        return 1
    for a in articles:
        if a.number in headings:
            print(f"  {a.number}  {headings[a.number]:>5}  {a.title}")
    print(f"{len(data):,} bytes, {len(text):,} lines")
    if check_only:
        if not OUTPUT.exists() or OUTPUT.read_bytes() != data:
            print(f"make-issue: {OUTPUT} is out of date", file=sys.stderr)
            return 1
        return 0
    OUTPUT.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
