#!/usr/bin/python3
"""The page's find beside a PgDn, in headless Chromium: the main thread's work (DevTools'
Performance domain) of a find that moves a page, from the Find field and Next to the frame that
shows the match, against a PgDn's present (PgDn and PgUp taking turns), in the same run, in
rounds that take turns. The two texts each match once, on pages far apart, and the finds
alternate between them, so each one moves a page (the second text from the first's page, the
first wrapping round from the second's); and Next again with the field as it is, for a text of two
matches as far apart. The first find of a load is measured apart, on fresh loads, after going to
the field (which reads the issue's lines for searching), beside the load's second find
and a PgDn, each one at a time.
usage: bench/web_find.py [PAGE] [--finds N] [--rounds N] [--loads N]   (PAGE defaults to
build-web/index.html; run `make web` first; uses Debian's chromium, chromium-driver and python3-selenium)"""
import argparse
import os
import shutil
import statistics
import tempfile

from web_aids import METRICS, PRESSES, WAITING, browser, metrics, per_present, spread, wait_for

# Each match alone in the issue, one early and one near its end (not on the last page, where a PgDn
# would show nothing new); and a text of two matches as far apart, for Next again with the field as it is.
TEXTS = ("gymnasium", "questionnaire")
TWICE = ("patience", "patience")
# Finds go in as a reader gives them: the text in the Find field, then Next.
FINDS = """
const done = arguments[arguments.length - 1];
let left = arguments[0];
const texts = arguments[1];
""" + WAITING + """
const field = document.getElementById('find');
window.__pages = window.__pages || [];
function next() {
  window.__pages.push(location.hash);
  if (left-- === 0) return done();
  window.__finds = (window.__finds || 0) + 1;
  if (field.value !== texts[window.__finds % 2]) field.value = texts[window.__finds % 2];
  settled(next);
  document.getElementById('next').click();
}
next();
"""

FOCUS = """
const done = arguments[arguments.length - 1];
document.getElementById('find').focus();
requestAnimationFrame(() => requestAnimationFrame(done));
"""


def load(driver, page):
    driver.get("file://" + os.path.abspath(page))
    wait_for(driver, "pelvan37.mode === 19")
    driver.execute_script("document.getElementById('any').click()")
    wait_for(driver, "pelvan37.state === 'waiting' && pelvan37.mode === 3")


def finds(driver, count, texts=TEXTS):
    driver.execute_script("window.__pages = []")
    figures = per_present(driver, count, FINDS, texts)
    pages = driver.execute_script("return window.__pages")
    if any(a == b for a, b in zip(pages, pages[1:])):
        raise SystemExit("web_find: a find did not move the page: " + " ".join(pages))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("page", nargs="?", default="build-web/index.html")
    parser.add_argument("--finds", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--loads", type=int, default=7)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="pelvan37-find-bench-")
    driver = browser(work)
    try:
        print("load %s at the start" % " ".join("%.2f" % x for x in os.getloadavg()))
        # The first find of a load, apart: it reads the lines for searching first.
        focus, first, second, single = [], [], [], []
        for _ in range(args.loads):
            load(driver, args.page)
            # The reader goes to the field first (a click, Tab or `/`), then types and gives Next.
            before = metrics(driver)
            driver.execute_async_script(FOCUS)
            focus.append((metrics(driver)["TaskDuration"] - before["TaskDuration"]) * 1000)
            first.append(finds(driver, 1)["TaskDuration"])
            second.append(finds(driver, 1)["TaskDuration"])
            single.append(per_present(driver, 1, PRESSES)["TaskDuration"])
        print("going to the Find field %s" % spread(focus))
        print("a load's first find %s; its second %s; a PgDn after them %s (each alone, %d loads)" % (
            spread(first), spread(second), spread(single), args.loads))
        ratios = sorted(a / b for a, b in zip(first, single))
        print("the first find beside the PgDn: %.2fx (the loads' ratios %.2f to %.2f)" % (
            statistics.median(first) / statistics.median(single), ratios[0], ratios[-1]))

        # The later finds, many at a time, against as many presents; each round's two in turns.
        finds(driver, 2)
        driver.execute_async_script(PRESSES, 2)
        find_runs, again_runs, press_runs = [], [], []
        for round in range(args.rounds):
            for kind in ("find", "again", "press") if round % 2 else ("press", "again", "find"):
                if kind == "find":
                    find_runs.append(finds(driver, args.finds))
                elif kind == "again":
                    finds(driver, 1, TWICE)  # the field holds the text: each Next then finds it again
                    again_runs.append(finds(driver, args.finds, TWICE))
                else:
                    press_runs.append(per_present(driver, args.finds, PRESSES))
        for name, runs in (("a later find", find_runs), ("Next again", again_runs), ("a PgDn's present", press_runs)):
            median = {m: statistics.median(r[m] for r in runs) for m in METRICS}
            print("%-17s task %s (script %.3f, style %.3f, layout %.3f)" % (
                name, spread([r["TaskDuration"] for r in runs]), *(median[m] for m in METRICS[1:])))
        pairs = sorted(a["TaskDuration"] / b["TaskDuration"] for a, b in zip(find_runs, press_runs))
        print("a later find beside a PgDn's present: %.2fx (median of %d rounds of %d each; the rounds' ratios %.2f to %.2f)"
              % (statistics.median(r["TaskDuration"] for r in find_runs) / statistics.median(r["TaskDuration"] for r in press_runs),
                 len(pairs), args.finds, pairs[0], pairs[-1]))
        pairs = sorted(a["TaskDuration"] / b["TaskDuration"] for a, b in zip(again_runs, press_runs))
        print("Next again ('%s', its two matches in turn) beside a PgDn's present: %.2fx (the rounds' ratios %.2f to %.2f)"
              % (TWICE[0], statistics.median(r["TaskDuration"] for r in again_runs) /
                 statistics.median(r["TaskDuration"] for r in press_runs), pairs[0], pairs[-1]))
        print("load %s at the end" % " ".join("%.2f" % x for x in os.getloadavg()))
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
