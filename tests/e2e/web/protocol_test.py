#!/usr/bin/env python3
"""The numbers the page's scripts and the module pass each other have one home, the program's
headers, from which page-protocol writes the page's table: fails naming the line when a page script
writes one of them again (a phase, a wake reason, a modifier bit, the text screen's size...) or
redefines a group of the table, and when it names an entry the table lacks (the two sides
disagree); and fails when a planted offence of each kind goes unnoticed, so the check is seen to bite.
usage: protocol_test.py SOURCE_DIR PAGE_PROTOCOL"""
import json
import os
import re
import subprocess
import sys
import tempfile

SCRIPTS = ("hosts/web/page/page.js", "hosts/web/page/aids.js", "hosts/web/page/library.js")

# What a page script may not write, each a pattern over a line without its comment. A number
# beside one of the protocol's values is its number written again.
NUMBER = r"\(?\s*-?(?:[0-9]+|0x[0-9a-fA-F]+)\b"
RULES = [
    ("the text screen's size or a video mode", r"(?<![\w.$\\])(?:19|23|24|25|79|80|320|0x13|1\.25)(?![\w.])"),
    ("a wake reason", r"\bwake(?:Up)?\(" + NUMBER),
    ("a number compared with a protocol value", r"\b(?:kind|taken|phase|now|mode|ms|woke)\s*(?:[!=]==?|[<>]=?)\s*" + NUMBER),
    ("a protocol value compared with a number", NUMBER + r"\s*(?:[!=]==?|[<>]=?)\s*(?:kind|taken|phase|now|mode|ms|woke)\b"),
    ("a table indexed by a protocol number", r"\]\s*\[\s*(?:kind|phase|now|taken)\s*\]|Math\.min\(\s*phase"),
    ("a modifier bit", r"(?:ctrlKey|altKey|shiftKey|metaKey|'NumLock'\))[^;]*\?\s*[0-9]"),
    ("a key's modifiers given as a number", r"_WebKeyDown\([^,]*,\s*[1-9]"),
    ("a field of a find's answer", r"_WebFoundAt\(\)[^;]*(?:>>|&)\s*[0-9]|&\s*(?:255|0xff)\b"),
    ("a go-to kind", r"\b(?:go|_WebGoTo)\(\s*[0-9]|'article'\s*\?\s*[0-9]"),
    ("a banner by number", r"\b(?:quoted|bannerText|_WebBannerText)\(\s*[0-9]"),
]

# An offence of each kind, planted at the end of a script.
PLANTS = [
    ("hosts/web/page/aids.js", "  for (let i = 0; i < 25; ++i) rows.push(i);", "the text screen's size or a video mode"),
    ("hosts/web/page/page.js", "        if (ms >= 0) self.timer = setTimeout(() => self.wake(0), ms);", "a wake reason"),
    ("hosts/web/page/page.js", "    if (taken === 2) toggleFullScreen();", "a number compared with a protocol value"),
    ("hosts/web/page/page.js", "    const how = 1 === kind ? 'a run-time error' : '';", "a protocol value compared with a number"),
    ("hosts/web/page/page.js", "    status.endKind = ['exit', 'runtime_error', 'break'][kind];", "a table indexed by a protocol number"),
    ("hosts/web/page/page.js", "    const modifiers = (event.shiftKey ? 4 : 0);", "a modifier bit"),
    ("hosts/web/page/page.js", "    run.module._WebKeyDown(usage, 4, 0);", "a key's modifiers given as a number"),
    ("hosts/web/page/aids.js", "    const row = module._WebFoundAt() >> 16 & 255;", "a field of a find's answer"),
    ("hosts/web/page/aids.js", "    go(1, button.value, true);", "a go-to kind"),
    ("hosts/web/page/aids.js", "    const text = quoted(2);", "a banner by number"),
    ("hosts/web/page/aids.js", "  const Phase = { None: 0, Title: 1 };", "a group of the table defined again"),
    ("hosts/web/page/aids.js", "    if (phase === Phase.Paging) hideMark();", "an entry the table lacks"),
    ("hosts/web/page/library.js", "  WebWake: function () { return Wake.ByInput; },", None),  # the table's own name: no offence
]


def code(line):
    """The line without its // comment (the scripts' regular expressions hold no //)."""
    return re.sub(r"(?<![:\\])//.*$", "", line)


def offences(tree, table):
    groups = "|".join(map(re.escape, table))
    found = []
    for name in SCRIPTS:
        with open(os.path.join(tree, name), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                text = code(line.rstrip("\n"))
                why = [what for what, pattern in RULES if re.search(pattern, text)]
                if re.search(r"\b(?:const|let|var)\s+(?:%s)\b|(?<![\w$.])(?:%s)\s*=[^=]" % (groups, groups), text):
                    why.append("a group of the table defined again")
                for group, entry in re.findall(r"(?<![\w$.])(%s)\.([A-Za-z_$][\w$]*)" % groups, text):
                    if entry not in table[group]:
                        why.append("an entry the table lacks")
                found += ["%s:%d: %s: %s" % (name, number, what, text.strip()) for what in why]
    return found


def main():
    source_dir, generator = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([generator, os.path.join(work, "protocol.json")], check=True)
        with open(os.path.join(work, "protocol.json"), encoding="utf-8") as f:
            table = json.load(f)
        for group, entries in table.items():
            if not entries or not all(isinstance(value, int) for value in entries.values()):
                sys.exit("FAIL: the table's group %s holds no numbers: %s" % (group, entries))

        found = offences(source_dir, table)
        if found:
            print("\n".join(found), file=sys.stderr)
            sys.exit("FAIL: the page's scripts write a number of the module's protocol, or name one the table lacks")

        # Each kind planted in a copy is found, on the planted line and nowhere else.
        for name in SCRIPTS:
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        for name, line, want in PLANTS:
            for script in SCRIPTS:
                with open(os.path.join(source_dir, script), encoding="utf-8") as f:
                    text = f.read()
                with open(os.path.join(work, script), "w", encoding="utf-8") as f:
                    f.write(text + (line + "\n" if script == name else ""))
            found = offences(work, table)
            if want is None:
                if found:
                    sys.exit("FAIL: planted in %s, taken for an offence: %s\n%s" % (name, line, "\n".join(found)))
                print("ok: a use of the table passes")
            elif not any(offence.startswith(name + ":") and (": %s: " % want) in offence for offence in found):
                sys.exit("FAIL: planted in %s, not found as %s: %s" % (name, want, line))
            else:
                print("ok: %s found" % want)
    print("the page's protocol: ok")


if __name__ == "__main__":
    main()
