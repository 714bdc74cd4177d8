#!/usr/bin/python3
"""The reader's page in headless Chromium, opened from the disk: the title runs, keys move the
pager and its canvas equals the simulator's pictures pixel for pixel, nothing runs while it
waits, ESC shows the farewell, Ctrl+C breaks, it starts again, an altered module fails its
self-check, and the console stays clean.
usage: page_test.py PAGE SIMULATOR DATAFILE"""
import base64
import functools
import gzip
import hashlib
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import png
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.keys import Keys


def decode_png(data):
    """A picture as (width, height, rows of RGB bytes): the canvas's (RGBA) and the simulator's
    (RGB) then compare byte for byte."""
    width, height, rows, _ = png.Reader(bytes=data).asRGBA8()
    rgb = []
    for row in rows:
        line = bytearray(row)
        del line[3::4]  # the alpha: the canvas is opaque
        rgb.append(bytes(line))
    return width, height, rgb


# The same keys as the page gets, in the simulator; its snapshots are what the canvas must show.
SIM_SCRIPT = """frames 70
key Enter
ms 200
snap first
key Down
ms 200
snap down
key PgDn
ms 200
snap pgdn
key Down
ms 200
snap wheel
key Up
ms 200
""" + "key Down\n" * 79 + """ms 2000
snap flood
key Esc
frames 70
key Enter
"""

# Counts the page's timers and animation frames, to show that nothing is scheduled while waiting.
COUNT_CALLS = """
window.__calls = {timers: 0, frames: 0};
for (const name of ['setTimeout', 'setInterval']) {
  const original = window[name];
  window[name] = function () { ++window.__calls.timers; return original.apply(this, arguments); };
}
const originalFrame = window.requestAnimationFrame;
window.requestAnimationFrame = function () { ++window.__calls.frames; return originalFrame.apply(this, arguments); };
window.__visibility = [];
document.addEventListener('visibilitychange', () => window.__visibility.push(document.visibilityState));
window.__keys = [];
window.addEventListener('keydown', (e) => window.__keys.push([e.code, e.defaultPrevented]));
"""

# The canvas's size and the SHA-256 of its RGB bytes, row by row, as decode_png gives them; null
# where the page has no SubtleCrypto.
CANVAS_DIGEST = """
const done = arguments[0], c = document.getElementById('screen');
const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, rgb = new Uint8Array(rgba.length / 4 * 3);
for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) { rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2]; }
if (!(globalThis.crypto && crypto.subtle)) done(null);
else crypto.subtle.digest('SHA-256', rgb).then((h) => done([c.width, c.height,
  [...new Uint8Array(h)].map((b) => b.toString(16).padStart(2, '0')).join('')]), () => done(null));
"""

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


class Page:
    def __init__(self, driver):
        self.d = driver

    def status(self, field):
        return self.d.execute_script("return window.pelvan37 && window.pelvan37[arguments[0]]", field)

    def wait(self, script, what, seconds=15):
        # The no-progress guard: every wait for the page has a deadline.
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.d.execute_script("return !!(window.pelvan37 && (" + script + "))"):
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what + "; state " + str(self.status("state")))

    def press(self, *keys):
        idle = self.status("idle")
        ActionChains(self.d).send_keys(*keys).perform()
        return idle

    def settle(self, idle_before, what):
        self.wait("pelvan37.state === 'waiting' && pelvan37.idle > %d && pelvan37.keysTaken()" % idle_before, what)

    def canvas(self):
        url = self.d.execute_script("return document.getElementById('screen').toDataURL('image/png')")
        return decode_png(base64.b64decode(url.split(",", 1)[1]))

    def shows(self, expected, name):
        """The canvas is the picture `expected`, pixel for pixel: their RGB bytes' SHA-256 (the
        canvas's taken in the page) are the same; when they are not, the whole canvas is fetched
        to say where they differ."""
        width, height, rows = expected
        digest = self.d.execute_async_script(CANVAS_DIGEST)
        if digest == [width, height, hashlib.sha256(b"".join(rows)).hexdigest()]:
            return True
        return same_picture(self.canvas(), expected, name)

    def console_errors(self):
        return [e["message"] for e in self.d.get_log("browser") if e["level"] == "SEVERE"]


def same_picture(canvas, expected, name):
    if canvas[:2] != expected[:2]:
        return check(False, "%s: the canvas is %dx%d, the simulator's %dx%d" % (name, *canvas[:2], *expected[:2]))
    for y, (a, b) in enumerate(zip(canvas[2], expected[2])):
        if a != b:
            x = next(i for i in range(len(a)) if a[i] != b[i]) // 3
            return check(False, "%s: first different pixel at (%d, %d)" % (name, x, y))
    return True


def simulator_pictures(sim, data, work):
    run = os.path.join(work, "sim")
    os.makedirs(run)
    shutil.copy(data, os.path.join(run, "Pelvan37.Dat"))
    result = subprocess.run([sim, "--snap-dir", run], input=SIM_SCRIPT.encode(), cwd=run, timeout=60,
                            stdout=subprocess.DEVNULL)
    if result.returncode != 0:
        raise AssertionError("the simulator ended with %d" % result.returncode)
    pictures = {}
    for name in ("first", "down", "pgdn", "wheel", "flood"):
        with open(os.path.join(run, name + ".png"), "rb") as f:
            pictures[name] = decode_png(f.read())
    return pictures


def start_browser(work):
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--disable-quic", "--window-size=1280,900", "--user-data-dir=" + os.path.join(work, "profile")):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # A hidden tab's timers slowed down as a user's browser slows them (the driver's default is not to).
    options.add_experimental_option("excludeSwitches", ["disable-background-timer-throttling"])
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_CALLS})
    forget_visits(driver)
    return driver


def forget_visits(driver):
    """Each page opens as on a first visit: without the place of the last one to go back to (the
    keys then do what they do on the title) and with reading aloud off. A test that sets one
    before a scenario leaves it set for the next too, and on a loaded machine headless Chromium
    can start a page with its storage from before the last page's writes, so what one scenario
    turned off could still be on in the next. The tests of the offer and of reading aloud set what
    they want after this has run."""
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
        "source": "try { localStorage.removeItem('pelvan37.place'); localStorage.removeItem('pelvan37.aloud'); } catch (e) {}"})


def open_page(page, url, what):
    page.d.get(url)
    page.wait("pelvan37.mode === 19", what + ": the first banner picture")


def banner_moves(page, what):
    first = page.canvas()
    time.sleep(0.3)
    second = page.canvas()
    check(first[:2] == (320, 200), what + ": the banner's canvas is %dx%d, not 320x200" % first[:2])
    check(first[2] != second[2], what + ": the banner's picture did not move in 0.3 s")


def steps_after_hiding(page):
    """The page hidden behind another tab for 1 s (70 steps' time, more than twice what the
    check allows), then shown: the column steps it took while hidden, and in its first 0.3 s
    back. A banner that comes back goes on at its pace; it does not catch up on the steps it
    missed."""
    ours = page.d.current_window_handle
    before = page.d.execute_script("return pelvan37.bannerSteps()")
    page.d.switch_to.new_window("tab")
    time.sleep(1)
    page.d.close()
    page.d.switch_to.window(ours)
    back = page.d.execute_script("return document.visibilityState === 'visible' && pelvan37.bannerSteps()")
    time.sleep(0.3)
    return back - before, page.d.execute_script("return pelvan37.bannerSteps()") - back


def walk(page, url, expected):
    """Title, pager keys against the simulator, idle, wheel, farewell, end."""
    open_page(page, url, "walk")
    banner_moves(page, "title")
    before = page.d.execute_script("return pelvan37.bannerSteps()")
    time.sleep(0.5)
    steps = page.d.execute_script("return pelvan37.bannerSteps()") - before
    check(25 <= steps <= 45, "the title took %d column steps in 0.5 s, not about 35 (70 a second)" % steps)
    hidden, back = steps_after_hiding(page)
    visibility = page.d.execute_script("return window.__visibility")
    check(visibility == ["hidden", "visible"], "behind another tab the page was not hidden: %s" % visibility)
    check(back <= 30, "back from a hidden tab (%d steps while hidden) the title took %d column steps in 0.3 s: "
          "it caught up in a burst" % (hidden, back))
    page.settle(page.press(Keys.ENTER), "the first page")
    page.shows(expected["first"], "first page")
    page.settle(page.press(Keys.ARROW_DOWN), "the page after Down")
    page.shows(expected["down"], "after Down")

    page.d.execute_script("window.__calls.timers = 0; window.__calls.frames = 0;")
    frames = page.status("frames")
    time.sleep(1.0)
    calls = page.d.execute_script("return window.__calls")
    check(calls == {"timers": 0, "frames": 0}, "while the pager waits, the page scheduled %s" % calls)
    check(page.status("frames") == frames, "while the pager waits, the canvas was drawn again")

    # On by Alt+Enter or the button, off by Alt+Enter (in full screen only the monitor shows).
    for way in ("Alt+Enter", "the button"):
        for wanted in ("monitor", None):
            if way == "the button" and wanted:
                page.d.find_element("id", "full").click()
            else:
                ActionChains(page.d).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
            page.wait("(document.fullscreenElement && document.fullscreenElement.id) == %s" % (
                "'monitor'" if wanted else "null"), "full screen %s by %s" % ("on" if wanted else "off", way))
    page.d.find_element("id", "glass").click()
    page.shows(expected["down"], "after full screen on and off")

    page.settle(page.press(Keys.PAGE_DOWN), "the page after PgDn")
    page.shows(expected["pgdn"], "after PgDn")
    canvas = page.d.find_element("id", "screen")
    for delta, name in ((100, "wheel"), (-100, "pgdn")):
        idle = page.status("idle")
        ActionChains(page.d).scroll_from_origin(ScrollOrigin.from_element(canvas), 0, delta).perform()
        page.settle(idle, "the page after a wheel notch")
        page.shows(expected[name], "after a wheel notch of %d" % delta)
    # A flick of 500 notches moves no further than the keys the PC holds (15 and 64 behind them),
    # as in the window: the simulator's 79 Downs.
    idle = page.status("idle")
    # The wheel turns over the text layer that lies on the canvas.
    page.d.execute_script("document.getElementById('text').dispatchEvent("
                          "new WheelEvent('wheel', {deltaY: 50000, cancelable: true, bubbles: true}))")
    page.settle(idle, "the page after 500 wheel notches")
    page.shows(expected["flood"], "after 500 wheel notches")
    keys = [k for k in page.d.execute_script("return window.__keys") if not k[0].startswith(("Alt", "Control", "Shift"))]
    check(keys and all(prevented for _, prevented in keys), "the browser kept its own action for %s" % keys)

    page.press(Keys.ESCAPE)
    page.wait("pelvan37.mode === 19", "the farewell banner")
    banner_moves(page, "farewell")
    page.press(Keys.ENTER)
    page.wait("pelvan37.state === 'ended'", "the end")
    check(page.status("exitCode") == 0, "exit code %s, not 0" % page.status("exitCode"))
    width, height, rows = page.canvas()
    # What the program left: a cleared screen, the cursor (lines 13-14, 8 dots, light grey) at 1,1.
    cursor = [(x, y) for y in range(height) for x in range(width) if rows[y][3 * x:3 * x + 3] != b"\0\0\0"]
    check((width, height) == (720, 400), "the end's canvas is %dx%d" % (width, height))
    check(cursor == [(x, y) for y in (13, 14) for x in range(8)], "the end shows more than the cursor: %d dots" % len(cursor))
    text = page.d.find_element("id", "end").text
    check("exit code 0" in text and "Start again" in text, "the end notice reads %r" % text)


def break_and_again(page, url, expected):
    """Ctrl+C is Ctrl-Break; Start again runs the program from its power-on."""
    open_page(page, url, "break")
    page.settle(page.press(Keys.ENTER), "the first page")
    ActionChains(page.d).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
    page.wait("pelvan37.state === 'ended'", "the end after Ctrl+C")
    check((page.status("exitCode"), page.status("endKind")) == (255, "break"),
          "Ctrl+C ended with %s %s" % (page.status("exitCode"), page.status("endKind")))
    check("Ctrl-Break" in page.d.find_element("id", "end").text, "the end notice does not name the break")
    page.d.find_element("id", "again").click()
    page.wait("pelvan37.mode === 19 && pelvan37.state === 'running'", "the title after Start again")
    page.d.find_element("id", "glass").click()
    page.settle(page.press(Keys.ENTER), "the first page of the second run")
    page.shows(expected["first"], "first page of the second run")


def runtime_error(page, url, expected):
    """A read fault (the DOS layer's test switch): the run-time error message on the page."""
    page.d.get("about:blank")  # a new fragment alone would not load the page again
    page.d.get(url + "#fail-file-op=3")
    page.wait("pelvan37.mode === 19", "the title with a fault to come")
    page.press(Keys.ENTER)
    page.wait("pelvan37.state === 'ended'", "the run-time error end")
    check((page.status("exitCode"), page.status("endKind")) == (161, "runtime_error"),
          "a read fault ended with %s %s" % (page.status("exitCode"), page.status("endKind")))
    text = page.d.find_element("id", "end").text
    check("Runtime error 161 at 0000:0000." in text and "exit code 161" in text, "the end notice reads %r" % text)


def served(page, path):
    """The same page from a static HTTP server (as `python3 -m http.server -d build-web` serves it)."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=os.path.dirname(path))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        open_page(page, "http://127.0.0.1:%d/%s" % (server.server_address[1], os.path.basename(path)), "served")
        page.settle(page.press(Keys.ENTER), "the first page, served")
    finally:
        server.shutdown()
        server.server_close()


def module_self_check(page, path, work):
    """One byte of the module changed (inside its copy of the issue): the failure banner; and the
    unchanged module where the browser gives no SHA-256 (no SubtleCrypto): the failure banner too."""
    with open(path, encoding="utf-8") as f:
        html = f.read()
    start = html.index('window.Pelvan37Wasm = "') + len('window.Pelvan37Wasm = "')
    end = html.index('"', start)
    module = bytearray(gzip.decompress(base64.b64decode(html[start:end])))
    for name, change in (("copy", False), ("altered", True)):
        if change:
            module[len(module) // 2] ^= 0x20
        altered = os.path.join(work, name + ".html")
        with open(altered, "w", encoding="utf-8") as f:
            f.write(html[:start] + base64.b64encode(gzip.compress(bytes(module))).decode() + html[end:])
        open_page(page, "file://" + altered, name)
        if change:
            # While the failure banner runs, its reason is already in the bar.
            page.wait("document.getElementById('note').textContent.includes('has been altered since it was built')",
                      "the failure's reason in the bar")
        page.press(Keys.ENTER)
        if change:
            page.wait("pelvan37.state === 'ended'", "the end of the failure banner")
            check(page.status("exitCode") == 1 and page.status("idle") == 0,
                  "the altered module ended with %s after showing the pager" % page.status("exitCode"))
            text = page.d.find_element("id", "end").text
            check("failure banner" in text and "...You Have Boogered Something Up!" in text,
                  "the end notice does not name the failure banner: %r" % text)
        else:
            page.wait("pelvan37.state === 'waiting' && pelvan37.mode === 3", "the pager of an unaltered copy")
            hidden = page.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                "source": "Object.defineProperty(globalThis.crypto, 'subtle', {value: undefined});"})
            try:
                open_page(page, "file://" + altered, "no SubtleCrypto")
                page.press(Keys.ENTER)
                page.wait("pelvan37.state === 'ended'", "the end of the failure banner without SubtleCrypto")
                check(page.status("exitCode") == 1 and page.status("idle") == 0,
                      "without SubtleCrypto the module ended with %s after showing the pager" % page.status("exitCode"))
            finally:
                page.d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hidden["identifier"]})


def run_page_tests(usage, prefix, simulate, scenarios, passed):
    """The frame every page test shares: the arguments, a skip when the page is not built, one
    browser, each scenario's failed checks and console errors counted, and the verdict.
    `scenarios(path, url, work, expected)` gives (name, call) pairs to run in order. A fourth
    argument K/N runs every Nth of them from the Kth on, so that N tests share them out."""
    if len(sys.argv) not in (4, 5):
        raise SystemExit(usage)
    share, shares = 1, 1
    if len(sys.argv) == 5:
        try:
            share, shares = (int(n) for n in sys.argv[4].split("/"))
        except ValueError:
            raise SystemExit(usage)
        if not 1 <= share <= shares:
            raise SystemExit(usage)
    path, sim, data = (os.path.abspath(a) for a in sys.argv[1:4])
    if not os.path.exists(path):
        print("skipped: %s is not built (make web, with Emscripten installed)" % path)
        sys.exit(77)
    work = tempfile.mkdtemp(prefix=prefix)
    driver = None
    # The browser starts while the simulator runs.
    started = {}
    browser = threading.Thread(target=lambda: started.update(driver=start_browser(work)), daemon=True)
    browser.start()
    try:
        try:
            expected = simulate(sim, data, work)
        finally:
            browser.join()
        driver = started.get("driver")
        if driver is None:
            raise SystemExit("the browser did not start")
        page = Page(driver)
        for index, (name, call) in enumerate(scenarios(path, "file://" + path, work, expected)):
            if index % shares != share - 1:
                continue
            try:
                call(page)
            except AssertionError as error:
                check(False, "%s: %s" % (name, error))
            errors = page.console_errors()
            check(not errors, "%s: errors in the console: %s" % (name, errors))
    finally:
        if driver:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        raise SystemExit("%d check(s) failed" % len(failures))
    print(passed)


def main():
    def scenarios(path, url, work, expected):
        for scenario in (walk, break_and_again, runtime_error):
            yield scenario.__name__, functools.partial(scenario, url=url, expected=expected)
        yield "served", functools.partial(served, path=path)
        yield "self-check", functools.partial(module_self_check, path=path, work=work)
    run_page_tests(__doc__, "pelvan37-web-", simulator_pictures, scenarios, "the page passed every check")


if __name__ == "__main__":
    main()
