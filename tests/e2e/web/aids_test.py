#!/usr/bin/python3
"""The page's reading aids in headless Chromium: on a phone (390x844, touch) a tap ends the
title, a swipe and the on-screen keys page as the keyboard does (the canvas equals the
simulator's pictures), the text layer's rows equal the simulator's text and reach the
accessibility tree with the line number's live region; on a desktop a drag over two rows
copies their text, Ctrl+C then copies instead of breaking, and the full-screen button fills the
viewport where the browser has no Fullscreen API; each article of the contents list puts its
heading on screen, the go-to field and the #line= / #article= address go to their place (a
reload resumes there) and bad values are ignored or clamped with a note.
usage: aids_test.py PAGE SIMULATOR DATAFILE"""
import functools
import os
import shutil
import subprocess
import sys
import json
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import check, decode_png, run_page_tests, same_picture  # noqa: E402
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


def simulator(sim, data, work):
    """The simulator's pictures and text rows after the same keys."""
    run = os.path.join(work, "sim")
    os.makedirs(run)
    shutil.copy(data, os.path.join(run, "Pelvan37.Dat"))
    report = os.path.join(run, "report.json")
    subprocess.run([sim, "--snap-dir", run, "--report", report], input=SIM_SCRIPT.encode(), cwd=run,
                   timeout=60, stdout=subprocess.DEVNULL, check=True)
    with open(report, encoding="utf-8") as f:
        snaps = json.load(f)["snaps"]
    expected = {}
    for name, snap in snaps.items():
        with open(os.path.join(run, name + ".png"), "rb") as f:
            expected[name] = (decode_png(f.read()), snap["text"])
    return expected


def rows(page):
    return page.d.execute_script("return [...document.querySelectorAll('#text > div')].map((r) => r.textContent)")


def same_screen(page, expected, name):
    """The canvas and the text layer both show what the simulator showed."""
    picture, text = expected[name]
    same_picture(page.canvas(), picture, name)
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
    """The accessibility tree holds the rows' text and the live region with the line number."""
    nodes = page.d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    names = [n.get("name", {}).get("value", "") for n in nodes if not n.get("ignored")]
    for row in (text[5], text[12], text[24]):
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


def links(page, url, expected):
    """The contents list, the go-to field and the #line= / #article= address."""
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
    check(page.d.execute_script("return location.hash") == "#line=2351", "after PgDn the address reads %s"
          % page.d.execute_script("return location.hash"))

    # Values that are no place: ignored or clamped, with a note; never an error.
    for fragment, line, says in (("#line=abc", 23, "'abc' is not a line number"),
                                 ("#line=999999", 4745, "past the last line"),
                                 ("#article=19", 23, "there is no article 19"),
                                 ("#article=8", 2349, "")):
        open_at(page, url, fragment)
        note = page.d.find_element("id", "note").text
        check(says in note and (says or "Going to article 8" in note), "%s: the bar's note reads %r" % (fragment, note))
        page.settle(page.press(Keys.ENTER), "the page after the title of " + fragment)
        check(status_number(page) == line, "%s: the status row reads %s, not %d" % (fragment, status_number(page), line))
    page.press(Keys.ESCAPE)
    page.wait("pelvan37.mode === 19", "the farewell")
    check(page.d.execute_script("return document.getElementById('line').disabled"), "the go-to field serves at the farewell")


def main():
    def scenarios(path, url, work, expected):
        for scenario in (phone, desktop, links):
            yield scenario.__name__, functools.partial(scenario, url=url, expected=expected)
    run_page_tests(__doc__, "pelvan37-aids-", simulator, scenarios, "the page's reading aids passed every check")


if __name__ == "__main__":
    main()
