#!/usr/bin/env python3
"""Writes the reader's page: index.html with its style, its icon, Emscripten's glue, the sealed module
(gzip, then base64) and the page's script inside, so the one file runs from the disk or any server."""
import argparse
import base64
import gzip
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


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("html", "css", "glue", "module", "icon", "out"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--page", required=True, nargs="+", help="the page's scripts, in order")
    parser.add_argument("--minify", help="terser, to minify the glue and the page's scripts (and the style with them)")
    args = parser.parse_args()
    with open(args.html, encoding="utf-8") as f:
        html = f.read()
    with open(args.css, encoding="utf-8") as f:
        css = f.read()
    with open(args.glue, encoding="utf-8") as f:
        glue = f.read()
    page = ""
    for name in args.page:
        with open(name, encoding="utf-8") as f:
            page += f.read()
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
