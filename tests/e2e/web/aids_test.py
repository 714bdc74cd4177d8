#!/usr/bin/python3
"""The page's reading aids in headless Chromium: on a phone (390x844, touch) a tap ends the
title, a swipe and the on-screen keys page as the keyboard does (the canvas equals the
simulator's pictures), the contents are one tap away, two fingers zoom the screen while one
still pages, and the keys go once ended; the text layer's rows equal the simulator's text, art
rows hidden from the accessibility tree yet found, and what shows is named in it at each state
(title, failure banner, pager, farewell, end), with the place in the live region and, when
chosen, the page's lines; on a desktop a drag over two rows copies their text, Ctrl+C then
copies instead of breaking, a copy of a box or a paragraph is the rows trimmed and joined by LF,
the full-screen button fills the viewport where the browser has no Fullscreen API; each article
of the contents list puts its heading on screen, by keyboard too; the go-to field and the #line= /
#article= address go to their place (a reload resumes there), bad and malformed values and
values of megabytes are ignored or clamped with a short note, at load, by hashchange and in the
fields; Find, Next, Previous and #find= land where the simulator shows the match found by
Python's own reading of the issue; a page opened without a place offers the last one.
usage: aids_test.py PAGE SIMULATOR DATAFILE [K/N]   (K/N: every Nth scenario from the Kth on)"""
import functools
import os
import shutil
import subprocess
import sys
import json
import re
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import check, decode_png, run_page_tests  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

SIM_SCRIPT = """frames 70
key Enter
ms 200
snap first
key PgDn
ms 200
snap pgdn
key Down
ms 200
snap down
key End
ms 200
snap end
key Esc
frames 70
key Enter
"""
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}


def issue_lines(data):
    """The issue's lines read here, independently of the program: Python's code page 437, a CR
    (or CR LF) ending each line, Ctrl+Z the text."""
    with open(data, "rb") as f:
        raw = f.read().split(b"\x1a")[0]
    lines = raw.replace(b"\r\n", b"\r").split(b"\r")
    if lines[-1] == b"":
        lines.pop()
    return [line.decode("cp437") for line in lines]


def find_line(lines, text, start, backward=False):
    """The next line after (or before) `start` whose first 79 characters hold `text`, in any
    case, once round the issue; and whether it wrapped."""
    for step in range(1, len(lines) + 1):
        at = start - step if backward else start + step
        if text.lower() in lines[at % len(lines)][:79].lower():
            return at % len(lines), not 0 <= at < len(lines)
    return None, False


def shown_at(lines, line):
    """The status line of the page a find puts `line` on: on its third row, or as near as the
    first and last pages allow."""
    return min(max(line - 2, 0), len(lines) - 24) + 23


def place_keys(line):
    """The keys that take the pager from anywhere to the page whose status row reads `line`."""
    top = line - 23
    return ["Home"] + ["PgDn"] * (top // 24) + ["Down"] * (top % 24)


def simulator(sim, data, work):
    """The simulator's pictures and text rows after the same keys, and at the places the page's
    aids should reach (each after the keys a reader would type)."""
    lines = issue_lines(data)
    brick, _ = find_line(lines, "brickwork", 0)
    brick_next, _ = find_line(lines, "brickwork", brick)
    question, _ = find_line(lines, "QUESTIONNAIRE", 0)
    farewell, wrapped = find_line(lines, "farewell", 0, backward=True)
    places = {"article12": 3528, "line2327": 2327, "brick": shown_at(lines, brick), "brick_next": shown_at(lines, brick_next),
              "question": shown_at(lines, question), "farewell_back": shown_at(lines, farewell)}
    script = "frames 70\nkey Enter\nms 200\n"
    for name, line in places.items():
        script += "".join("key %s\nms 20\n" % key for key in place_keys(line)) + "ms 200\nsnap %s\n" % name
    expected = {"lines": lines, "found": {"brick": brick, "brick_next": brick_next, "question": question,
                                          "farewell_back": farewell, "farewell_wrapped": wrapped}}
    for name, text in (("sim", SIM_SCRIPT), ("places", script + "key Esc\nframes 70\nkey Enter\n")):
        run = os.path.join(work, name)
        os.makedirs(run)
        shutil.copy(data, os.path.join(run, "Pelvan37.Dat"))
        report = os.path.join(run, "report.json")
        subprocess.run([sim, "--snap-dir", run, "--report", report], input=text.encode(), cwd=run,
                       timeout=60, stdout=subprocess.DEVNULL, check=True)
        with open(report, encoding="utf-8") as f:
            snaps = json.load(f)["snaps"]
        for snap_name, snap in snaps.items():
            with open(os.path.join(run, snap_name + ".png"), "rb") as f:
                expected[snap_name] = (decode_png(f.read()), snap["text"])
    return expected


def rows(page):
    return page.d.execute_script("return [...document.querySelectorAll('#text > div')].map((r) => r.textContent)")


def same_screen(page, expected, name):
    """The canvas and the text layer both show what the simulator showed."""
    picture, text = expected[name]
    page.shows(picture, name)
    got = rows(page)
    if check(len(got) == 25, "%s: the text layer has %d rows" % (name, len(got))):
        wrong = [i for i in range(25) if got[i] != text[i].rstrip(" ")]
        check(not wrong, "%s: text row %s is %r, the simulator's %r" % (name, wrong[:1], wrong and got[wrong[0]], wrong and text[wrong[0]]))


def touch(page, points):
    """One finger: down at the first point, through the others, up at the last."""
    touch_event(page, "touchStart", points[0])
    for point in points[1:]:
        touch_event(page, "touchMove", point)
    page.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def touch_event(page, kind, point):
    page.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": point[0], "y": point[1]}]})


def screen_box(page):
    return page.d.execute_script("const b = document.getElementById('glass').getBoundingClientRect();"
                                 "return [b.left, b.top, b.width, b.height]")


# How far, in cells, the layer's first, 40th and last characters of its longest row lie from the
# canvas's cells under them, at most.
CELLS_OFF = """
const box = document.getElementById('glass').getBoundingClientRect(), cell = box.width / 80;
const text = [...document.querySelectorAll('#text > div')].map((r) => r.firstChild).reduce((a, b) => b.length > a.length ? b : a);
const range = document.createRange();
return Math.max(...[0, 39, text.length - 1].map((i) => {
  range.setStart(text, i);
  range.setEnd(text, i + 1);
  const r = range.getBoundingClientRect();
  return Math.max(Math.abs(r.left - box.left - i * cell), Math.abs(r.width - cell)) / cell;
}));
"""


def visible_keys(page):
    return page.d.execute_script("return [...document.querySelectorAll('#keys button')].filter((b) => b.offsetParent)"
                                 ".map((b) => [b.textContent, b.getBoundingClientRect().height, b.getBoundingClientRect().top])")


def status_line(page):
    return page.d.execute_script("return document.getElementById('live').textContent")


def phone(page, url, expected):
    """Touch at 390x844: the tap, the swipes, the thirds and the on-screen keys."""
    page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    page.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    page.d.get(url)
    page.wait("pelvan37.mode === 19", "the title")
    left, top, width, height = screen_box(page)
    check(width == 390 and top == 0, "in portrait the screen is %gpx wide at %g, not the page's width at its top" % (width, top))
    keys = visible_keys(page)
    check([k[0] for k in keys] == ["Any key"], "at the title the keys shown are %s, not only 'Any key'" % keys)
    label = page.d.find_element("id", "screen").get_attribute("aria-label")
    check("title banner" in label and "Vosk Pelvane-Dorix #37 - June 94" in label, "the title's label reads %r" % label)

    middle = (left + width / 2, top + height / 2)
    idle = page.status("idle")
    touch(page, [middle])
    page.settle(idle, "the first page after a tap")
    same_screen(page, expected, "first")
    keys = visible_keys(page)
    check([k[0] for k in keys] == ["↑", "↓", "PgUp", "PgDn", "Home", "End", "Esc"], "the pager's keys are %s" % keys)
    check(all(k[1] >= 44 and k[2] >= top + height for k in keys), "a key is under 44px high or not below the screen: %s" % keys)

    idle = page.status("idle")
    touch(page, [(middle[0], middle[1] + 80), (middle[0], middle[1] + 20), (middle[0], middle[1] - 60)])
    page.settle(idle, "the page after a swipe up")
    same_screen(page, expected, "pgdn")
    check(status_line(page) == "line 47 of 4,745, Contents", "the live region reads %r after PgDn" % status_line(page))

    # A tap in the middle third is no key; the lower third is Down, the upper Up.
    frames = page.status("frames")
    touch(page, [middle])
    time.sleep(0.3)
    check(page.status("frames") == frames, "a tap in the middle of the pager changed the picture")
    for third, name in ((top + height * 0.9, "down"), (top + height * 0.1, "pgdn")):
        idle = page.status("idle")
        touch(page, [(middle[0], third)])
        page.settle(idle, "the page after a tap at %g" % third)
        same_screen(page, expected, name)
    idle = page.status("idle")
    touch(page, [(middle[0], middle[1] - 60), (middle[0], middle[1] + 60)])
    page.settle(idle, "the page after a swipe down")
    same_screen(page, expected, "first")

    for key, name in (("PgDn", "pgdn"), ("End", "end")):
        idle = page.status("idle")
        page.d.find_element("css selector", "#keys button[data-key='%s']" % {"PgDn": "PageDown", "End": "End"}[key]).click()
        page.settle(idle, "the page after the on-screen " + key)
        same_screen(page, expected, name)
    accessible(page, expected["end"][1])

    page.d.find_element("css selector", "#keys button[data-key='Escape']").click()
    page.wait("pelvan37.mode === 19", "the farewell after the on-screen Esc")
    label = page.d.find_element("id", "screen").get_attribute("aria-label")
    check("farewell banner" in label and "...And Then There Were None!" in label, "the farewell's label reads %r" % label)
    check(page.d.execute_script("return document.getElementById('text').hidden"), "the text layer shows during a banner")
    page.d.find_element("id", "any").click()
    page.wait("pelvan37.state === 'ended'", "the end after the on-screen any key")
    check(page.status("exitCode") == 0, "the run ended with %s" % page.status("exitCode"))
    page.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    page.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def accessible(page, text):
    """The accessibility tree holds the rows' text (but for art) and the live region with the place."""
    nodes = page.d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    names = [n.get("name", {}).get("value", "") for n in nodes if not n.get("ignored")]
    for row in spoken_rows(text) + [text[24]]:
        check(any(row.strip() in name for name in names), "no accessible node reads the row %r" % row.strip())
    live = [n for n in nodes if any(p["name"] == "live" and p["value"]["value"] == "polite" for p in n.get("properties", []))]
    check(live, "the accessibility tree has no polite live region")
    check(any(name == "line 4,745 of 4,745, Farewell" for name in names), "no accessible node reads 'line 4,745 of 4,745, Farewell'")


def desktop(page, url, expected):
    """A mouse drag over two rows selects and copies their text; Ctrl+C copies, the PC goes on."""
    page.d.get("about:blank")
    page.d.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    page.d.get(url)
    page.wait("pelvan37.mode === 19", "the title on a desktop")
    check(visible_keys(page) == [], "on a desktop the on-screen keys show: %s" % visible_keys(page))
    page.settle(page.press(Keys.ENTER), "the first page")
    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn")
    text = expected["pgdn"][1]
    glass = page.d.find_element("id", "glass")
    left, top, width, height = screen_box(page)
    layer = page.d.execute_script("const b = document.getElementById('text').getBoundingClientRect();"
                                  "return [b.left, b.top, b.width, b.height]")
    check(all(abs(a - b) < 1 for a, b in zip(layer, [left, top, width, height])),
          "the text layer lies at %s, the screen at %s" % (layer, [left, top, width, height]))
    off = page.d.execute_script(CELLS_OFF)
    check(off < 0.1, "a row's characters lie %.2f cells off the canvas's cells" % off)
    cell_w, cell_h = width / 80, height / 25
    # From the left edge of row 5 to the right edge of row 6 (0-based 4 and 5).
    start = (-width / 2 + 1, -height / 2 + cell_h * 4.5)
    end = (width / 2 - 1, -height / 2 + cell_h * 5.5)
    (ActionChains(page.d).move_to_element_with_offset(glass, *start).click_and_hold()
     .move_to_element_with_offset(glass, *end).release().perform())
    selected = page.d.execute_script("return getSelection().toString()")
    wanted = text[4].rstrip(" ") + "\n" + text[5].rstrip(" ")
    check(selected == wanted, "the drag selected %r" % selected)
    idle = page.status("idle")
    ActionChains(page.d).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
    copied = page.d.execute_async_script("navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('error: ' + e))")
    check(copied == wanted, "Ctrl+C with the rows selected copied %r" % copied)
    time.sleep(0.3)
    check(page.status("state") == "waiting" and page.status("idle") == idle, "Ctrl+C over a selection reached the PC")
    # Tab leaves the screen for the bar (no keyboard trap), and the PC does not see it.
    idle = page.status("idle")
    page.d.find_element("id", "glass").click()
    focused = page.d.execute_script("return document.activeElement.id")
    ActionChains(page.d).send_keys(Keys.TAB).perform()
    time.sleep(0.3)
    left_to = page.d.execute_script("return document.activeElement.id")
    check(left_to != focused, "Tab kept the focus on %r" % focused)
    check(page.status("idle") == idle, "Tab reached the PC")
    # The bar's first stop is the contents list, opened over the screen; Esc goes back to the screen.
    ActionChains(page.d).send_keys(Keys.ESCAPE).perform()
    check(page.d.execute_script("return document.activeElement.id") == "screen", "Esc in the contents list left the focus on %r"
          % page.d.execute_script("return document.activeElement.outerHTML.slice(0, 60)"))
    found = page.d.execute_script("getSelection().removeAllRanges(); return window.find('Home   End')"
                                  " && document.getElementById('text').contains(getSelection().anchorNode)")
    check(found, "the browser's find does not find the status row's text")

    # Without the Fullscreen API the button fills the viewport, and gives it back.
    page.d.execute_script("delete Element.prototype.requestFullscreen; Element.prototype.requestFullscreen = undefined;")
    # The layer keeps to the cells at the new size, in a system font as well as in its own.
    page.d.execute_script("const s = document.head.appendChild(document.createElement('style'));"
                          "s.textContent = '#text, #probe { font-family: \"DejaVu Sans Mono\", monospace !important }'")
    page.d.find_element("id", "full").click()
    box = page.d.execute_script("const b = document.getElementById('monitor').getBoundingClientRect();"
                                "return [b.left, b.top, b.width, b.height, innerWidth, innerHeight]")
    check(box[:4] == [0, 0, box[4], box[5]], "without the Fullscreen API the monitor lies at %s" % box)
    page.d.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
    off = page.d.execute_script(CELLS_OFF)
    check(off < 0.1, "in a monospace font filling the viewport, a row's characters lie %.2f cells off" % off)
    page.d.find_element("id", "unfill").click()
    check(not page.d.execute_script("return document.body.classList.contains('filled')"), "the monitor stays filled")
    page.settle(page.press(Keys.PAGE_UP), "the page after PgUp")
    same_screen(page, expected, "first")


def status_number(page):
    row = rows(page)[24]
    return int(row.split()[0]) if row.split() and row.split()[0].isdigit() else None


def open_at(page, url, fragment):
    page.d.get("about:blank")  # a new fragment alone would not load the page again
    page.d.get(url + fragment)
    page.wait("pelvan37.mode === 19", "the title of " + fragment)


def stored(page, key):
    return page.d.execute_script("return localStorage.getItem('pelvan37.' + arguments[0])", key)


def place_kept(page):
    """The page writes the address and the stored place in a task of their own after a move's,
    a posted message: one posted now comes after it."""
    page.d.execute_async_script("const c = new MessageChannel(); c.port1.onmessage = () => arguments[0](); c.port2.postMessage(0)")


def reload_at(page, fragment, storage):
    """The page loaded again at `fragment` with `storage` (key: value, None to remove) in the
    browser's storage as it starts. The test sets what a last visit left rather than leaving it
    to the browser: on a loaded machine headless Chromium can start a page with its storage as it
    was before the last page's writes (the writes themselves are checked in that page)."""
    seed = "".join("localStorage.%s;" % ("removeItem('pelvan37.%s')" % key if value is None else
                                         "setItem('pelvan37.%s', '%s')" % (key, value)) for key, value in storage.items())
    script = page.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": "try { %s } catch (e) {}" % seed})
    try:
        page.d.execute_script("history.replaceState(null, '', location.pathname + arguments[0])", fragment)
        page.d.refresh()
        page.wait("pelvan37.mode === 19", "the title after a reload at " + (fragment or "no place"))
    finally:
        page.d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})


def links(page, url, expected):
    """The contents list, the go-to field and the #line= address, kept over a reload."""
    open_at(page, url, "")
    page.settle(page.press(Keys.ENTER), "the first page")
    articles = page.d.execute_script("return [...document.querySelectorAll('#articles button')].map((b) => [b.value, b.textContent])")
    check(len(articles) == 18, "the contents list has %d articles" % len(articles))
    for value, text in articles:
        title = text.split(". ", 1)[1].rsplit(" \u2014 line ", 1)[0]
        frames, idle = page.status("frames"), page.status("idle")
        page.d.execute_script("document.querySelector('#articles button[value=\"' + arguments[0] + '\"]').click()", value)
        page.settle(idle, "the page of article " + value)
        shown = rows(page)
        check(any(title in row for row in shown[:24]), "article %s: its heading %r is not on screen" % (value, title))
        check(page.status("frames") - frames <= 2, "article %s: the go-to drew %d pictures, not only the final page"
              % (value, page.status("frames") - frames))
    place_kept(page)
    check(page.d.execute_script("return location.hash") == "#line=%d" % status_number(page),
          "the address reads %s at line %s" % (page.d.execute_script("return location.hash"), status_number(page)))

    # The field, then a reload: the title as always, then the same place.
    idle = page.status("idle")
    page.d.find_element("id", "line").send_keys("2327", Keys.ENTER)
    page.settle(idle, "the page of line 2327")
    check(status_number(page) == 2327, "the go-to field's 2327 shows line %s" % status_number(page))
    history = page.d.execute_script("return history.length")
    page.d.refresh()
    page.wait("pelvan37.mode === 19", "the title after a reload")
    page.settle(page.press(Keys.ENTER), "the page after the reload's title")
    check(status_number(page) == 2327, "after a reload the status row reads %s, not 2327" % status_number(page))
    check(page.d.execute_script("return history.length") == history, "paging added entries to the history")
    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn")
    place_kept(page)
    check(page.d.execute_script("return location.hash") == "#line=2351", "after PgDn the address reads %s"
          % page.d.execute_script("return location.hash"))


# An address past what the module's stack once held, under the browser's 2 MB for an address.
LONG_VALUE = "9" * 1500000


def bad_addresses(page, url, expected):
    """Values that are no place: ignored or clamped, with a note; never an error, and the reader
    starts whatever the address holds (a malformed escape is a value like any other)."""
    long_value = LONG_VALUE
    for fragment, line, says in (("#line=abc", 23, "'abc' is not a line number"),
                                 ("#line=999999", 4745, "past the last line"),
                                 ("#article=19", 23, "there is no article 19"),
                                 ("#article=8", 2349, ""),
                                 ("#line=%", 23, "'%' is not a line number"),
                                 ("#line=%FF", 23, "'%FF' is not a line number"),
                                 ("#line=50%", 23, "'50%' is not a line number"),
                                 ("#line=%E2%82", 23, "'%E2%82' is not a line number"),
                                 ("#article=%", 23, "'%' is not an article number"),
                                 ("#line=" + long_value, 23, "at most 12 digits")):
        name = fragment[:20]
        open_at(page, url, fragment)
        note = page.d.find_element("id", "note").text
        check(says in note and (says or "Going to article 8" in note), "%s: the bar's note reads %r" % (name, note[:200]))
        check(len(note) < 200, "%s: the bar's note is %d characters long" % (name, len(note)))
        page.settle(page.press(Keys.ENTER), "the page after the title of " + name)
        check(status_number(page) == line, "%s: the status row reads %s, not %d" % (name, status_number(page), line))
        if line in (23, 4745):
            page.shows(expected["first" if line == 23 else "end"][0], name)


def bad_values_live(page, url, expected):
    """The bad values by hashchange, at the title and in the pager, and values of 10 MB in the
    fields: the reader goes on, its keys still work. At the farewell an address names a place for
    the next run; the end clears the note."""
    long_value = LONG_VALUE
    open_at(page, url, "")
    page.d.execute_script("location.hash = '#line=%'")
    page.wait("document.getElementById('note').textContent.includes(\"'%' is not a line number\")", "the note at the title")
    page.settle(page.press(Keys.ENTER), "the first page after a bad hash at the title")
    for hash_value in ("#line=%FF", "#article=%", "#find=%E2%82", "#line=" + long_value):
        page.d.execute_script("location.hash = arguments[0]", hash_value)
        page.wait("document.getElementById('note').textContent || document.getElementById('live').textContent == 'not found'",
                  "a note for " + hash_value[:20])
    # The 10 MB are made in the page, not sent through the driver.
    for field, digit, says in (("line", "9", "at most 12 digits"), ("find", "a", "longer than a line")):
        page.d.execute_script("const f = document.getElementById(arguments[0]); f.value = arguments[1].repeat(10000000);"
                              "f.form.requestSubmit()", field, digit)
        note = page.d.find_element("id", "note").text
        check(says in note and len(note) < 200, "10 MB in the %s field: the note reads %r" % (field, note[:200]))
    check(page.status("state") == "waiting", "after the bad values the reader is %s" % page.status("state"))
    page.shows(expected["first"][0], "the first page after bad values by hashchange")
    page.d.find_element("id", "glass").click()
    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn, after the bad values")
    same_screen(page, expected, "pgdn")

    page.press(Keys.ESCAPE)
    page.wait("pelvan37.mode === 19", "the farewell")
    check(page.d.execute_script("return document.getElementById('line').disabled"), "the go-to field serves at the farewell")
    page.d.execute_script("location.hash = '#line=2000'")
    page.wait("document.getElementById('note').textContent", "the note at the farewell")
    note = page.d.find_element("id", "note").text
    check(note == "The address asks for #line=2000: the reading has ended; Start again goes to line 2000.",
          "at the farewell the note reads %r" % note)
    page.press(Keys.ENTER)
    page.wait("pelvan37.state === 'ended'", "the end after the farewell")
    check(page.status("exitCode") == 0, "the run ended with %s" % page.status("exitCode"))
    check(page.d.find_element("id", "note").text == "", "after the end the note still reads %r" % page.d.find_element("id", "note").text)


# A row of block, shade or box-drawing glyphs alone: art or a rule, which no screen reader reads.
ART = re.compile("^[\u2500-\u259f ]+$")


def spoken_rows(text):
    """A page's rows as the page reads them aloud: trailing blanks, empty rows and art rows left out."""
    return [row.rstrip(" ") for row in text[:24] if row.strip() and not ART.match(row)]


def ax_names(page):
    nodes = page.d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    return [n.get("name", {}).get("value", "") for n in nodes if not n.get("ignored")]


def ax_name(page, selector):
    """The accessible name of the element `selector` picks, as a screen reader gets it."""
    root = page.d.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
    node = page.d.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
    nodes = page.d.execute_cdp_cmd("Accessibility.getPartialAXTree", {"nodeId": node, "fetchRelatives": False})["nodes"]
    return nodes[0].get("name", {}).get("value", "")


def says(page, what, label, spoken=None):
    """The canvas's accessible name begins with `label` and the live region reads `spoken` (the
    label's words by default)."""
    name = ax_name(page, "#screen")
    check(name.startswith(label), "%s: the screen's accessible name reads %r" % (what, name))
    spoken = label if spoken is None else spoken
    check(status_line(page) == spoken and spoken in ax_names(page),
          "%s: the live region reads %r, not %r (or not in the tree)" % (what, status_line(page), spoken))


def wrong_size_copy(path, work):
    """The page with a data file of 100 bytes in the issue's place: its size check fails."""
    with open(path, encoding="utf-8") as f:
        html = f.read()
    mark = '<script>window.Pelvan37Wasm = "'
    swap = ("<script>const whole = window.Pelvan37Module; window.Pelvan37Module = (options) => whole(options).then((m) => {"
            "m.FS_unlink('/Pelvan37.Dat'); m.FS_createDataFile('/', 'Pelvan37.Dat', new Uint8Array(100), true, true, true);"
            " return m; });</script>")
    out = os.path.join(work, "wrong-size.html")
    with open(out, "w", encoding="utf-8") as f:
        f.write(html.replace(mark, swap + mark, 1))
    return "file://" + out


def states(page, url, expected, path, work):
    """What shows is named at each state, in the screen's accessible name and the live region; in
    the pager the rows are in the tree as lines, art rows left out but still found by the browser."""
    open_at(page, url, "")
    says(page, "the title", "The title banner is running; any key goes on.")
    check("Vosk Pelvane-Dorix #37 - June 94" in ax_name(page, "#screen"), "the title's name does not quote the banner")
    page.settle(page.press(Keys.ENTER), "the first page")
    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn")
    says(page, "the pager", "The issue's text screen", "line 47 of 4,745, Contents")
    names = ax_names(page)
    text = expected["pgdn"][1]
    art = [row.strip() for row in text[:24] if row.strip() and ART.match(row)]
    check(len(art) >= 4, "the page after PgDn has %d art rows, the test wants some" % len(art))
    for row in art:
        check(not any(row in name for name in names), "the art row %r is in the accessibility tree" % row[:20])
    for row in spoken_rows(text):
        check(any(row.strip() in name for name in names), "the row %r is not in the accessibility tree" % row.strip())
    for row in (art[0], art[-1]):
        found = page.d.execute_script("getSelection().removeAllRanges(); return window.find(arguments[0])"
                                      " && document.getElementById('text').contains(getSelection().anchorNode)", row[:30])
        check(found, "the browser's find does not find the art row %r" % row[:20])
    page.d.execute_script("getSelection().removeAllRanges(); document.getElementById('screen').focus()")
    page.press(Keys.ESCAPE)
    page.wait("pelvan37.mode === 19", "the farewell")
    says(page, "the farewell", "The farewell banner is running; any key ends the reader.")
    page.press(Keys.ENTER)
    page.wait("pelvan37.state === 'ended'", "the end")
    says(page, "the end", "The reader has ended; the Start again button runs it again from the start.")

    page.d.get("about:blank")
    page.d.get(wrong_size_copy(path, work))
    page.wait("pelvan37.mode === 19 && document.getElementById('note').textContent.includes('has 100 bytes')",
              "the failure banner and its reason")
    reason = page.d.find_element("id", "note").text
    says(page, "the failure banner", "The failure banner: the start-up checks failed: " + reason + ".")
    page.press(Keys.ENTER)
    page.wait("pelvan37.state === 'ended'", "the end after the failure banner")
    check(page.status("exitCode") == 1, "a wrong-size file ended with %s" % page.status("exitCode"))
    says(page, "the end of a failed start", "The reader has ended; the Start again button runs it again from the start.")


def reading_aloud(page, url, expected):
    """With "Read each page aloud" on, a move puts the page's lines in the live region after the
    place; the choice is remembered."""
    open_at(page, url, "")
    aloud = page.d.find_element("id", "aloud")
    check(not aloud.is_selected(), "reading aloud is on before it was chosen")
    page.settle(page.press(Keys.ENTER), "the first page")
    aloud.click()
    page.d.execute_script("document.getElementById('screen').focus()")
    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn")
    want = "\n".join(["line 47 of 4,745, Contents"] + spoken_rows(expected["pgdn"][1]))
    check(status_line(page) == want, "read aloud, the live region reads %r" % status_line(page))
    check(stored(page, "aloud") == "1", "reading aloud chosen stored %r" % stored(page, "aloud"))
    reload_at(page, "", {"aloud": 1})
    check(page.d.find_element("id", "aloud").is_selected(), "reading aloud was not remembered")
    page.d.find_element("id", "aloud").click()
    check(stored(page, "aloud") == "0", "reading aloud turned off stored %r" % stored(page, "aloud"))
    reload_at(page, "", {"aloud": 0})
    check(not page.d.find_element("id", "aloud").is_selected(), "reading aloud turned off was not remembered")


def copies(page, url, expected):
    """A copy of a box and of a paragraph from the text layer: each row's selected text without
    its trailing blanks, joined by LF, the glyphs as the issue's text has them."""
    page.d.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    open_at(page, url, "")
    page.settle(page.press(Keys.ENTER), "the first page")
    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn")
    text = expected["pgdn"][1]
    for what, (first, start, last, end) in (("a box", (5, 0, 20, None)), ("a paragraph", (8, 5, 13, 70))):
        page.d.execute_script("""
            const rows = document.querySelectorAll('#text > div'), range = document.createRange();
            const last = rows[arguments[2]].firstChild;
            range.setStart(rows[arguments[0]].firstChild, arguments[1]);
            range.setEnd(last, arguments[3] === null ? last.length : arguments[3]);
            document.getElementById('screen').focus();
            getSelection().removeAllRanges();
            getSelection().addRange(range);""", first, start, last, end)
        ActionChains(page.d).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
        copied = page.d.execute_async_script("navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('error: ' + e))")
        want = "\n".join(text[row][start if row == first else 0:end if row == last else None].rstrip(" ")
                         for row in range(first, last + 1))
        check("\u2500" in want or what != "a box", "the box has no border to copy")
        check(copied == want, "the copy of %s reads %r, not %r" % (what, copied, want))
    check(page.status("state") == "waiting", "a copy reached the PC")


def contents_by_keyboard(page, url, expected):
    """Tab reaches the contents list, ArrowDown moves in it without choosing, Enter chooses."""
    open_at(page, url, "")
    page.settle(page.press(Keys.ENTER), "the first page")
    idle = page.status("idle")
    ActionChains(page.d).send_keys(Keys.TAB).perform()
    focused = lambda: page.d.execute_script("const e = document.activeElement; return e.closest('#articles') ? e.value : e.id")
    check(focused() == "1", "Tab from the screen went to %r, not the contents' first article" % focused())
    for article in range(2, 13):
        ActionChains(page.d).send_keys(Keys.ARROW_DOWN).perform()
        if not check(focused() == str(article), "ArrowDown went to %r, not article %d" % (focused(), article)):
            break
    check(page.status("idle") == idle, "moving in the contents list reached the PC")
    ActionChains(page.d).send_keys(Keys.ENTER).perform()
    page.settle(idle, "the page of article 12")
    same_screen(page, expected, "article12")
    check(focused() == "screen", "after choosing, the focus is on %r, not the screen" % focused())


def tap_element(page, selector):
    box = page.d.execute_script("const b = document.querySelector(arguments[0]).getBoundingClientRect();"
                                "return [b.left + b.width / 2, b.top + b.height / 2]", selector)
    touch(page, [box])


def two_fingers(page, before, after):
    """Two fingers down at the points `before`, moved to `after`, lifted."""
    for kind, points in (("touchStart", before), ("touchMove", after)):
        page.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i}
                                                                                         for i, (x, y) in enumerate(points)]})
    page.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def phone_comfort(page, url, expected):
    """At 390x844 with touch: the contents one tap away, two fingers zoom the screen and one
    finger still pages, and the on-screen keys go once the reader has ended."""
    page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    page.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        open_at(page, url, "")
        left, top, width, height = screen_box(page)
        middle = (left + width / 2, top + height / 2)
        idle = page.status("idle")
        touch(page, [middle])
        page.settle(idle, "the first page after a tap")
        tap_element(page, "#contents")
        check(page.d.execute_script("const b = document.querySelector('#articles button[value=\"12\"]').getBoundingClientRect();"
                                    "return b.height > 30 && b.top >= 0 && b.bottom <= innerHeight"),
              "one tap on Contents does not show article 12's button")
        idle = page.status("idle")
        tap_element(page, '#articles button[value="12"]')
        page.settle(idle, "the page of article 12 by touch")
        same_screen(page, expected, "article12")

        two_fingers(page, [(middle[0] - 40, middle[1]), (middle[0] + 40, middle[1])],
                    [(middle[0] - 100, middle[1]), (middle[0] + 100, middle[1])])
        zoomed = screen_box(page)
        check(zoomed[2] > 2 * width, "two fingers spread 80 to 200 px made the screen %g px wide, not over %g" % (zoomed[2], 2 * width))
        check(page.d.execute_script("return visualViewport.scale") == 1, "the zoom scaled the whole page")
        page.shows(expected["article12"][0], "the zoomed screen's canvas")
        idle = page.status("idle")
        touch(page, [(middle[0], middle[1] + 80), (middle[0], middle[1] + 20), (middle[0], middle[1] - 60)])
        page.settle(idle, "the page after a swipe on the zoomed screen")
        check(status_number(page) == 3528 + 24, "a swipe up on the zoomed screen shows line %s, not %d" % (status_number(page), 3552))
        two_fingers(page, [(middle[0] - 100, middle[1]), (middle[0] + 100, middle[1])],
                    [(middle[0] - 10, middle[1]), (middle[0] + 10, middle[1])])
        check(screen_box(page) == [left, top, width, height], "pinched back, the screen lies at %s" % screen_box(page))

        # Find, by touch: the field, then a tap on Next.
        lines = expected["lines"]
        line, _ = find_line(lines, "brickwork", 3552 - 23)
        page.d.find_element("id", "find").send_keys("brickwork")
        tap_element(page, "#next")
        page.wait("document.getElementById('live').textContent.startsWith('found on line')", "the find by touch")
        page.wait("pelvan37.state === 'waiting' && pelvan37.keysTaken()", "the page of the find by touch")
        check(status_number(page) == shown_at(lines, line), "Next by touch shows line %s, not %d" % (status_number(page), shown_at(lines, line)))

        page.d.find_element("css selector", "#keys button[data-key='Escape']").click()
        page.wait("pelvan37.mode === 19", "the farewell")
        page.d.find_element("id", "any").click()
        page.wait("pelvan37.state === 'ended'", "the end")
        check(visible_keys(page) == [], "once ended, on-screen keys show: %s" % visible_keys(page))
    finally:
        page.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        page.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def finding(page, url, expected):
    """The Find field over the whole issue, against the lines read here: first, Next, Previous,
    not found, backward round the start; `/` moves to the field; #find= once the title ends. The
    match is marked over the canvas, which shows what the simulator shows after the same keys."""
    found = expected["found"]
    headings = None

    def article_of(line):
        return [title for title, at in headings if at <= line][-1]

    def result(name, query, line, wrapped=""):
        page.wait("document.getElementById('live').textContent.startsWith('found') && pelvan37.state === 'waiting'"
                  " && pelvan37.keysTaken()", "the page of " + name)
        page.wait("pelvan37.state === 'waiting'", "the page of " + name)
        same_screen(page, expected, name)
        want = "found on line %s, %s%s" % ("{:,}".format(line), article_of(line), wrapped)
        check(status_line(page) == want and want in ax_names(page), "%s: the live region reads %r, not %r" % (name, status_line(page), want))
        marked = page.d.execute_script("""
            const m = document.getElementById('mark'), s = m.style;
            const [row, column, cells] = [s.top, s.left, s.width].map((v) => Math.round(parseFloat(v) / (v === s.top ? 4 : 1.25)));
            return m.hidden ? null : document.querySelectorAll('#text > div')[row].textContent.substr(column, cells)""")
        check(marked is not None and marked.lower() == query.lower(), "%s: the mark covers %r" % (name, marked))

    open_at(page, url, "")
    headings = [(title.split(". ", 1)[1].rsplit(" \u2014 line ", 1)[0], int(title.rsplit(" ", 1)[1])) for title in
                page.d.execute_script("return [...document.querySelectorAll('#articles button')].map((b) => b.textContent)")]
    page.settle(page.press(Keys.ENTER), "the first page")
    idle = page.status("idle")
    page.press("/")
    check(page.d.execute_script("return document.activeElement.id") == "find", "/ on the screen did not move to the Find field")
    check(page.status("idle") == idle, "/ reached the PC")
    page.press("brickwork", Keys.ENTER)
    result("brick", "brickwork", found["brick"])
    # The match marked, the pager waits with nothing scheduled.
    page.d.execute_script("window.__calls.timers = 0; window.__calls.frames = 0;")
    time.sleep(1.0)
    calls = page.d.execute_script("return window.__calls")
    check(calls == {"timers": 0, "frames": 0}, "with a find's match marked, the waiting page scheduled %s" % calls)
    page.d.find_element("id", "next").click()
    result("brick_next", "brickwork", found["brick_next"])
    page.d.find_element("id", "previous").click()
    result("brick", "brickwork", found["brick"])
    field = page.d.find_element("id", "find")
    field.clear()
    frames = page.status("frames")
    field.send_keys("zqxjv", Keys.ENTER)
    page.wait("document.getElementById('live').textContent === 'not found'", "not found")
    time.sleep(0.2)
    check(page.status("frames") == frames and "zqxjv" in page.d.find_element("id", "note").text, "a find of nothing moved or said nothing")
    check("not found" in ax_names(page), "the tree does not read 'not found'")
    page.d.execute_script("document.getElementById('screen').focus()")
    page.settle(page.press(Keys.HOME), "the first page by Home")
    check(page.d.execute_script("return document.getElementById('mark').hidden"), "the mark stays after a key")
    field.clear()
    field.send_keys("FAREWELL")
    page.d.find_element("id", "previous").click()
    check(found["farewell_wrapped"], "the backward find of 'farewell' from the top does not wrap")
    result("farewell_back", "farewell", found["farewell_back"], ", from the end")

    open_at(page, url, "#find=QUESTIONNAIRE")
    check("once the title ends" in page.d.find_element("id", "note").text, "#find= at the title says %r" % page.d.find_element("id", "note").text)
    page.press(Keys.ENTER)
    result("question", "QUESTIONNAIRE", found["question"])


def coming_back(page, url, expected):
    """Opened without a place in the address, the page offers the last visit's place, taken with
    Enter; no stored place, no offer; a link wins; another key goes to the PC."""
    open_at(page, url, "")
    check(not page.d.find_element("id", "offer").is_displayed(), "with no place stored, the page offers one")
    page.settle(page.press(Keys.ENTER), "the first page")
    idle = page.status("idle")
    page.d.find_element("id", "line").send_keys("2327", Keys.ENTER)
    page.settle(idle, "the page of line 2327")
    place_kept(page)
    check(stored(page, "place") == "2327", "the page stored the place %r" % stored(page, "place"))
    reload_at(page, "", {"place": 2327})
    offer = page.d.find_element("id", "offer")
    check(offer.is_displayed() and offer.text == "Go back to line 2,327, Demo Reviews?",
          "the offer reads %r (shown: %s)" % (offer.text, offer.is_displayed()))
    check(ax_name(page, "#offer") == offer.text, "the offer's accessible name is %r" % ax_name(page, "#offer"))
    check(page.d.execute_script("return document.activeElement.id") == "offer", "the offer does not have the focus")
    idle = page.status("idle")
    page.press(Keys.ENTER)
    page.settle(idle, "the page the offer goes back to")
    same_screen(page, expected, "line2327")
    check(not offer.is_displayed(), "the offer stays once taken")

    reload_at(page, "#line=100", {"place": 2327})
    check(not page.d.find_element("id", "offer").is_displayed(), "with a link, the page offers the last place too")
    page.settle(page.press(Keys.ENTER), "the page of the link")
    check(status_number(page) == 100, "the link's page reads %s" % status_number(page))
    place_kept(page)
    check(stored(page, "place") == "100", "the page stored the place %r" % stored(page, "place"))
    reload_at(page, "", {"place": 100})
    check(page.d.find_element("id", "offer").text == "Go back to line 100, Contents?", "the offer after the link reads %r"
          % page.d.find_element("id", "offer").text)
    page.settle(page.press("x"), "the first page after x at the title")
    same_screen(page, expected, "first")


def main():
    def scenarios(path, url, work, expected):
        # In an order that shares the longest out evenly between three tests.
        for scenario in (bad_addresses, bad_values_live, finding, desktop, links, phone, copies, coming_back,
                         phone_comfort, reading_aloud, contents_by_keyboard):
            yield scenario.__name__, functools.partial(scenario, url=url, expected=expected)
        yield "states", functools.partial(states, url=url, expected=expected, path=path, work=work)
    run_page_tests(__doc__, "pelvan37-aids-", simulator, scenarios, "the page's reading aids passed every check")


if __name__ == "__main__":
    main()
