#!/usr/bin/python3
"""Figures of the page's reading aids in headless Chromium: what the page schedules and how much
its main thread works while the pager waits (the text layer included), and what a present that
changes the text costs with the text layer against the same presents without it (its rows
neither written nor laid out, the line number's live region out of the layout too): the
browser's own task, script, style and layout times from DevTools' Performance domain, the two
measured in turns, each round a pair, the figure the median of the pairs' differences.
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
# for the frame that shows its picture to be drawn.
PRESSES = """
const done = arguments[arguments.length - 1];
let left = arguments[0];
function next() {
  if (left-- === 0) return done();
  const button = document.querySelector("#keys button[data-key='" + (left % 2 ? 'PageDown' : 'PageUp') + "']");
  const frames = pelvan37.frames, idle = pelvan37.idle;
  button.click();
  (function settle() {
    if (pelvan37.state === 'waiting' && pelvan37.idle > idle && pelvan37.frames > frames) requestAnimationFrame(() => requestAnimationFrame(next));
    else setTimeout(settle, 1);
  })();
}
next();
"""
METRICS = ("TaskDuration", "ScriptDuration", "RecalcStyleDuration", "LayoutDuration")


def browser(work):
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--disable-quic", "--window-size=1280,900",
                "--user-data-dir=" + os.path.join(work, "profile")):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(300)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_CALLS})
    driver.execute_cdp_cmd("Performance.enable", {})
    return driver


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


def presents(driver, count):
    """Main-thread ms per present over `count` PgDn and PgUp, by kind of work."""
    before = metrics(driver)
    driver.execute_script("window.__rowsMs = 0")
    driver.execute_async_script(PRESSES, count)
    after = metrics(driver)
    figures = {name: (after[name] - before[name]) * 1000 / count for name in METRICS}
    figures["rows"] = driver.execute_script("return window.__rowsMs") / count
    return figures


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
        print("pager waiting 2 s: %d timers, %d animation frames, main thread busy %.2f ms"
              % (calls["timers"], calls["frames"], (after["TaskDuration"] - before["TaskDuration"]) * 1000))

        results = {"with the text layer": [], "without it": []}
        runs = (("with the text layer", False), ("without it", True))
        for round in range(args.rounds):
            for name, out in runs[::-1] if round % 2 else runs:  # each goes first in turn
                layer_out(driver, out)
                driver.execute_async_script(PRESSES, 2)  # the rows hold the text again before the count
                results[name].append(presents(driver, args.presents))
        layer_out(driver, False)
        medians = {}
        for name, runs in results.items():
            medians[name] = {m: statistics.median(r[m] for r in runs) for m in METRICS + ("rows",)}
            print("%-20s per present: task %.3f ms (script %.3f, style %.3f, layout %.3f)" % (
                name, *(medians[name][m] for m in METRICS)))
        # Each round's two runs are paired, so the machine's load drifting between rounds cancels out.
        extra = sorted(a["TaskDuration"] - b["TaskDuration"]
                       for a, b in zip(results["with the text layer"], results["without it"]))
        print("the text layer costs %.3f ms per present that changes the text (median of %d pairs; the pairs "
              "%.3f to %.3f), of which writing its rows %.3f" % (statistics.median(extra), len(extra), extra[0],
                                                              extra[-1], medians["with the text layer"]["rows"]))
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
