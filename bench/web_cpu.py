#!/usr/bin/python3
"""Figures of the reader's page in headless Chromium: the page's weight (raw and gzip), the time
from navigation to the first banner picture, the CPU used by all the browser's processes during
the title banner beside its anchor (bench/canvas_anchor.html, a minimal page redrawing a 320x200
canvas at 70 Hz), measured in turns in one browser, and while the pager waits for a key, and the
banner's column steps per second.
usage: bench/web_cpu.py [PAGE] [--loads N] [--rounds N] [--seconds S]   (PAGE defaults to
build-web/index.html; run `make web` first; uses Debian's chromium, chromium-driver and
python3-selenium)"""
import argparse
import gzip
import os
import shutil
import statistics
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

TICKS = os.sysconf("SC_CLK_TCK")


def children(pid):
    """Every process below pid, by the parent links in /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except OSError:
                pass
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        for child, p in parents.items():
            if p == parent:
                found.append(child)
                frontier.append(child)
    return found


def kind_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return None
    if not args or b"chrom" not in os.path.basename(args[0].split(b" ")[0]):
        return None
    # A child rewrites its command line into one string: look for the switch in the words.
    for word in b" ".join(args).split():
        if word.startswith(b"--type="):
            return word[7:].decode()
    return "browser"


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime
    except OSError:
        return 0.0


def cpu_by_process(root, seconds):
    """CPU seconds per second of each Chromium process (pid: (kind, share)) over `seconds`."""
    pids = {pid: kind_of(pid) for pid in children(root)}
    pids = {pid: kind for pid, kind in pids.items() if kind}
    before = {pid: cpu_seconds(pid) for pid in pids}
    time.sleep(seconds)
    return {pid: (kind, (cpu_seconds(pid) - before[pid]) / seconds) for pid, kind in pids.items()}


def by_kind(figures):
    used = {}
    for kind, share in figures.values():
        used[kind] = used.get(kind, 0.0) + share
    return used


def wait(driver, script, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if driver.execute_script("return !!(window.pelvan37 && (" + script + "))"):
            return
        time.sleep(0.05)
    raise SystemExit("web_cpu: timed out waiting for " + script)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("page", nargs="?", default="build-web/index.html")
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3, help="turns of the anchor and the page's banner")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds in the pager before measuring")
    args = parser.parse_args()
    page = os.path.abspath(args.page)
    anchor = os.path.join(os.path.dirname(os.path.abspath(__file__)), "canvas_anchor.html")
    with open(page, "rb") as f:
        raw = f.read()
    print("page weight: %d bytes raw, %d bytes gzip -9" % (len(raw), len(gzip.compress(raw, 9))))

    profile = tempfile.mkdtemp(prefix="pelvan37-bench-")
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--window-size=1280,900", "--user-data-dir=" + profile):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        loads = []
        for _ in range(args.loads):
            driver.get("file://" + page)
            wait(driver, "pelvan37.firstBannerMs > 0")
            loads.append(driver.execute_script("return pelvan37.firstBannerMs"))
        print("navigation to the first banner picture: median %.0f ms (of %d loads: %s)"
              % (statistics.median(loads), len(loads), ", ".join("%.0f" % t for t in loads)))

        root = service.process.pid
        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
        anchors, pages, ratios = [], [], []
        for _ in range(args.rounds):
            driver.get("file://" + anchor)
            time.sleep(args.settle)
            anchor_figures = cpu_by_process(root, args.seconds)
            anchors.append(sum(by_kind(anchor_figures).values()))
            driver.get("file://" + page)
            wait(driver, "pelvan37.mode === 19")
            frames, steps = driver.execute_script("return [pelvan37.frames, pelvan37.bannerSteps()]")
            banner = cpu_by_process(root, args.seconds)
            frames2, steps2 = driver.execute_script("return [pelvan37.frames, pelvan37.bannerSteps()]")
            frames, steps = frames2 - frames, steps2 - steps
            pages.append(sum(by_kind(banner).values()))
            ratios.append(pages[-1] / anchors[-1])
        print("load %s; %d rounds of %.0f s each" % (load, args.rounds, args.seconds))
        print("CPU of all processes: the anchor %.1f%%, the title banner %.1f%% (medians); %.2fx the anchor "
              "(median of the rounds' ratios: %s)" % (100 * statistics.median(anchors), 100 * statistics.median(pages),
                                                      statistics.median(ratios), ", ".join("%.2f" % r for r in ratios)))
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        wait(driver, "pelvan37.state === 'waiting' && pelvan37.mode === 3")
        time.sleep(args.settle)  # the collection of the banner's garbage is not the pager's
        waiting = cpu_by_process(root, args.seconds)
        # A page's renderer is the renderer that worked most; the others are the browser's own.
        for name, figures in (("of the anchor (last round)", anchor_figures), ("during the title banner (last round)", banner),
                              ("while the pager waits", waiting)):
            busiest = max((share for kind, share in figures.values() if kind == "renderer"), default=0.0)
            print("CPU %s (%.0f s): the busiest renderer %.1f%%; all processes by kind: " % (name, args.seconds, 100 * busiest) +
                  ", ".join("%s %.1f%%" % (kind, 100 * used) for kind, used in sorted(by_kind(figures).items())))
        print("during the banner: %.1f column steps and %.1f pictures drawn per second" % (steps / args.seconds, frames / args.seconds))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
