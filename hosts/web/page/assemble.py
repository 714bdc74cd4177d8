#!/usr/bin/env python3
"""Writes the reader's page: index.html with its style, its icon, Emscripten's glue, the sealed module
(gzip, then base64) and the page's script inside, so the one file runs from the disk or any server.
The numbers the page's scripts share with the module are written in where the scripts name them."""
import argparse
import base64
import gzip
import json
import re
import shutil
import subprocess


def packed(path):
    """The module in gzip's format: most of it is the issue's text. zopfli packs it tighter than
    zlib can, and base64 of either costs little under a server's own gzip."""
    zopfli = shutil.which("zopfli")
    if zopfli:
        return subprocess.run([zopfli, "--i100", "--gzip", "-c", path], stdout=subprocess.PIPE, check=True).stdout
    with open(path, "rb") as f:
        return gzip.compress(f.read(), 9, mtime=0)


def inline_script(text):
    # A script inside the page ends at the first "</script": none may stand in its text.
    return text.replace("</script", "<\\/script")


def with_protocol(text, table, name):
    """The script with each number of the page's protocol with the module (page-protocol's table)
    written in place of its name, Group.Name; a name the table lacks fails the build."""
    groups = "|".join(map(re.escape, table))
    unknown = []

    def number(match):
        group, entry = match.group(1), match.group(2)
        if entry not in table[group]:
            unknown.append("%s.%s" % (group, entry))
            return match.group(0)
        value = table[group][entry]
        return "(%d)" % value if value < 0 else "%d" % value

    text = re.sub(r"(?<![\w$.])(%s)\.([A-Za-z_$][\w$]*)" % groups, number, text)
    bare = re.search(r"(?<![\w$.])(%s)\s*\[" % groups, text)
    if unknown:
        raise SystemExit("assemble.py: %s names %s, which the module's protocol table does not hold" % (name, ", ".join(unknown)))
    if bare:
        raise SystemExit("assemble.py: %s indexes a group of the protocol table (%s): only its names stand in the page" % (name, bare.group(0)))
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("html", "css", "glue", "module", "icon", "out"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--page", required=True, nargs="+", help="the page's scripts, in order")
    parser.add_argument("--protocol", required=True, help="page-protocol's table of the numbers the page and the module share")
    parser.add_argument("--minify", help="terser, to minify the glue and the page's scripts (and the style with them)")
    args = parser.parse_args()
    with open(args.html, encoding="utf-8") as f:
        html = f.read()
    with open(args.css, encoding="utf-8") as f:
        css = f.read()
    with open(args.glue, encoding="utf-8") as f:
        glue = f.read()
    with open(args.protocol, encoding="utf-8") as f:
        protocol = json.load(f)
    page = ""
    for name in args.page:
        with open(name, encoding="utf-8") as f:
            page += with_protocol(f.read(), protocol, name)
    if args.minify:
        # Compressed, local names shortened: the top-level names and every property stay as the
        # glue, the page and its tests know them.
        glue, page = (subprocess.run([args.minify, "--compress", "passes=2", "--mangle"], input=text,
                                     stdout=subprocess.PIPE, check=True, text=True).stdout for text in (glue, page))
        # The style's comments and runs of spaces go too (it holds no string that could hold either).
        css = re.sub(r"\s+", " ", re.sub(r"/\*.*?\*/", "", css, flags=re.S)).strip()
    module = base64.b64encode(packed(args.module)).decode("ascii")
    with open(args.icon, "rb") as f:
        icon = "data:image/png;base64," + base64.b64encode(f.read()).decode("ascii")
    parts = {
        "/*@CSS@*/": css,
        "/*@GLUE@*/": inline_script(glue),
        "/*@MODULE@*/": 'window.Pelvan37Wasm = "' + module + '";',
        "/*@PAGE@*/": inline_script(page),
        "/*@ICON@*/": icon,
    }
    for mark, text in parts.items():
        if html.count(mark) != 1:
            raise SystemExit("assemble.py: %s must stand once in %s" % (mark, args.html))
        html = html.replace(mark, text)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
