#!/usr/bin/python3
"""Figures of the page's reading aids in headless Chromium: what the page schedules and how much
its main thread works while the pager waits (the text layer included), and what a present that
changes the text costs with the text layer against the same presents without it (its rows
neither written nor laid out, the line number's live region out of the layout too): the
browser's own task, script, style and layout times from DevTools' Performance domain, the two
measured in turns, each round a pair, the figure the median of the pairs' differences. Beside
it, the same pairs on bench/text_floor.html: the least any page can pay for the same 25 rows as
real text over a redrawn canvas, in this browser on this machine.
usage: bench/web_aids.py [PAGE] [--presents N] [--rounds N]   (PAGE defaults to build-web/index.html; run
`make web` first; uses Debian's chromium, chromium-driver and python3-selenium)"""
import argparse
import os
import shutil
import statistics
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

COUNT_CALLS = """
window.__calls = {timers: 0, frames: 0};
for (const name of ['setTimeout', 'setInterval']) {
  const original = window[name];
  window[name] = function () { ++window.__calls.timers; return original.apply(this, arguments); };
}
const originalFrame = window.requestAnimationFrame;
window.requestAnimationFrame = function () { ++window.__calls.frames; return originalFrame.apply(this, arguments); };
// The time the page spends writing the text layer's rows; with the layer out, they are not written.
window.__rowsMs = 0;
window.__layerOut = false;
const rowData = Object.getOwnPropertyDescriptor(CharacterData.prototype, 'data');
Object.defineProperty(CharacterData.prototype, 'data', {
  get() { return rowData.get.call(this); },
  set(value) {
    if (window.__layerOut) return;
    const t = performance.now();
    rowData.set.call(this, value);
    window.__rowsMs += performance.now() - t;
  },
});
"""
# The keys go in as the on-screen keys give them; each waits for the program to wait again and
# for the frame that shows its picture to be drawn. The script is told when the program waits
# rather than polling for it: polls would be counted as the page's work, and more of them the
# longer a frame takes.
IDLE_WAITERS = """
if (!window.__idleWaiters) {  // told when the program begins waiting, instead of polling for it
  let idle = pelvan37.idle;
  window.__idleWaiters = [];
  Object.defineProperty(pelvan37, 'idle', {
    get() { return idle; },
    set(value) { idle = value; for (const waiter of window.__idleWaiters.splice(0)) waiter(); },
  });
}
"""
WAITING = IDLE_WAITERS + """
// Calls `then` once the program waits again and the frame that shows its new picture is drawn.
function settled(then) {
  const frames = pelvan37.frames;
  (function settle() {
    if (pelvan37.state === 'waiting' && pelvan37.frames > frames) requestAnimationFrame(() => requestAnimationFrame(then));
    else window.__idleWaiters.push(settle);
  })();
}
"""
PRESSES = """
const done = arguments[arguments.length - 1];
let left = arguments[0];
""" + WAITING + """
function next() {
  if (left-- === 0) return done();
  window.__presses = (window.__presses || 0) + 1;  // PgDn and PgUp take turns, across calls too
  const button = document.querySelector("#keys button[data-key='" + (window.__presses % 2 ? 'PageDown' : 'PageUp') + "']");
  settled(next);
  button.click();
}
next();
"""
METRICS = ("TaskDuration", "ScriptDuration", "RecalcStyleDuration", "LayoutDuration")


def browser(work, source=COUNT_CALLS, metrics=True):
    """Headless Chromium with `source` run in every page before its own scripts, and its
    Performance metrics on when `metrics`."""
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--disable-quic", "--window-size=1280,900",
                "--user-data-dir=" + os.path.join(work, "profile")):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(300)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
    if metrics:
        driver.execute_cdp_cmd("Performance.enable", {})
    return driver


def spread(values):
    return "%.3f ms (%.3f to %.3f)" % (statistics.median(values), min(values), max(values))


def metrics(driver):
    values = {m["name"]: m["value"] for m in driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    return {name: values[name] for name in METRICS}


def wait_for(driver, script, seconds=20):
    deadline = time.monotonic() + seconds
    while not driver.execute_script("return !!(window.pelvan37 && (" + script + "))"):
        if time.monotonic() > deadline:
            raise SystemExit("web_aids: timed out waiting for " + script)
        time.sleep(0.05)


def layer_out(driver, out):
    """Takes the text layer and the live region out of the page's layout and stops writing the rows, or
    puts them back."""
    driver.execute_script("window.__layerOut = arguments[0];"
                          "for (const id of ['text', 'live']) document.getElementById(id).style.display = arguments[0] ? 'none' : ''",
                          out)


def per_present(driver, count, script, *args):
    """Main-thread ms per present, by kind of work, over the `count` presents that `script` makes."""
    before = metrics(driver)
    driver.execute_async_script(script, count, *args)
    after = metrics(driver)
    return {name: (after[name] - before[name]) * 1000 / count for name in METRICS}


def presents(driver, count):
    """The figures of `count` PgDn and PgUp, and the time spent writing the rows."""
    driver.execute_script("window.__rowsMs = 0")
    figures = per_present(driver, count, PRESSES)
    figures["rows"] = driver.execute_script("return window.__rowsMs") / count
    return figures


FLOOR_PRESENTS = "presents(arguments[0], arguments[1], arguments[arguments.length - 1])"


def paired(driver, rounds, measure):
    """Runs `measure(driver, with_text)` in `rounds` pairs, each side going first in turn; returns
    both sides' figures and the sorted differences of the pairs' task times."""
    results = {True: [], False: []}
    for round in range(rounds):
        for with_text in (False, True) if round % 2 else (True, False):
            results[with_text].append(measure(driver, with_text))
    extra = sorted(a["TaskDuration"] - b["TaskDuration"] for a, b in zip(results[True], results[False]))
    return results, extra


def floor_presents(driver, with_text, count):
    driver.execute_async_script(FLOOR_PRESENTS, 2, with_text)
    return per_present(driver, count, FLOOR_PRESENTS, with_text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("page", nargs="?", default="build-web/index.html")
    parser.add_argument("--presents", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=11)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="pelvan37-aids-bench-")
    driver = browser(work)
    try:
        driver.get("file://" + os.path.abspath(args.page))
        wait_for(driver, "pelvan37.mode === 19")
        driver.execute_script("document.getElementById('any').click()")  # the on-screen keys work unseen too
        wait_for(driver, "pelvan37.state === 'waiting' && pelvan37.mode === 3")

        driver.execute_script("window.__calls.timers = 0; window.__calls.frames = 0;")
        before = metrics(driver)
        time.sleep(2)
        after = metrics(driver)
        calls = driver.execute_script("return window.__calls")
        print("load %s" % " ".join("%.2f" % x for x in os.getloadavg()))
        print("pager waiting 2 s: %d timers, %d animation frames, main thread busy %.2f ms"
              % (calls["timers"], calls["frames"], (after["TaskDuration"] - before["TaskDuration"]) * 1000))

        def page_presents(driver, with_text):
            layer_out(driver, not with_text)
            driver.execute_async_script(PRESSES, 2)  # the rows hold the text again before the count
            return presents(driver, args.presents)
        results, extra = paired(driver, args.rounds, page_presents)
        layer_out(driver, False)
        screens = []  # the two pages the layer showed, for the floor to write the same text
        for _ in range(2):  # PgDn, then PgUp
            driver.execute_async_script(PRESSES, 1)
            screens.append(driver.execute_script("return [...document.querySelectorAll('#text > div')].map((row) => row.textContent)"))
        for name, runs in (("with the text layer", results[True]), ("without it", results[False])):
            median = {m: statistics.median(r[m] for r in runs) for m in METRICS + ("rows",)}
            print("%-20s per present: task %.3f ms (script %.3f, style %.3f, layout %.3f)" % (
                name, *(median[m] for m in METRICS)))
        rows = statistics.median(r["rows"] for r in results[True])
        # Each round's two runs are paired, so the machine's load drifting between rounds cancels out.
        print("the text layer costs %.3f ms per present that changes the text (median of %d pairs; the pairs "
              "%.3f to %.3f), of which writing its rows %.3f" % (statistics.median(extra), len(extra), extra[0],
                                                              extra[-1], rows))

        if screens[0] == screens[1]:
            raise SystemExit("web_aids: PgDn and PgUp gave the same screen")
        driver.get("file://" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_floor.html"))
        driver.execute_script("usePages(arguments[0])", screens)
        floor, floor_extra = paired(driver, args.rounds, lambda d, w: floor_presents(d, w, args.presents))
        print("floor, the same 25 rows as plain text over a redrawn canvas on a bare page: %.3f ms per present "
              "(median of %d pairs; the pairs %.3f to %.3f; layout %.3f)" % (
                  statistics.median(floor_extra), len(floor_extra), floor_extra[0], floor_extra[-1],
                  statistics.median(r["LayoutDuration"] for r in floor[True])))
        print("the text layer beside its floor: %.2fx" % (statistics.median(extra) / statistics.median(floor_extra)))
        # The page's own present without the layer beside a bare page's redraw of a 720x400 canvas,
        # each round's pair taken together.
        page_alone = [r["TaskDuration"] for r in results[False]]
        canvas = [r["TaskDuration"] for r in floor[False]]
        pairs = sorted(a / b for a, b in zip(page_alone, canvas))
        print("a key without the layer, all its main-thread work (the program's own for the key too; bench/web_present.py "
              "takes the present alone): %.3f ms (%.3f to %.3f); a bare page redrawing a 720x400 canvas: %.3f ms "
              "(%.3f to %.3f); %.2fx (the rounds' ratios %.2f to %.2f)" % (
                  statistics.median(page_alone), min(page_alone), max(page_alone), statistics.median(canvas), min(canvas),
                  max(canvas), statistics.median(page_alone) / statistics.median(canvas), pairs[0], pairs[-1]))
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
