#!/usr/bin/python3
"""What a key's present costs the page's main thread, as a DevTools trace measures it, beside a
bare page redrawing a 720x400 canvas (bench/text_floor.html without its rows) and the text
layer beside its floor (the same page with its 25 rows of plain text).

The trace (Chromium's own trace events in the categories DevTools' Performance panel records,
over a DevTools connection of the script's own) gives every task the renderer's main thread
ran. Each key is marked as it is given; its window runs to the next key's mark. In it:
  the present   the tasks of the animation frames that show the key's pictures: the module
                drawing in the frame's callback (the changed rows rendered, put on the canvas,
                sent to the text layer), the text layer's style, layout and paint, the commit;
  the key       the rest: the click, the program's own work for the key (the pager re-reading
                its rows through DOS, the module's waits unwound and rewound by Asyncify).
A bare present is the bare page's task that fills its canvas and puts it, and the frame that
shows it. The text layer's cost is a present with the layer less one without it (its rows
neither written nor laid out; the live region, which says the place, is another aid and stays),
beside it the same with the live region out too; the layer's floor is the bare page with its
rows less without; each in turns, the medians of the rounds. A Down's floor is the bare
page's rows a line apart, the rows that only moved moved as nodes and two written.
usage: bench/web_present.py [PAGE] [--presents N] [--rounds N]   (PAGE defaults to
build-web/index.html; run `make web` first; uses Debian's chromium, chromium-driver and
python3-selenium)"""
import argparse
import base64
import json
import os
import shutil
import socket
import struct
import statistics
import tempfile
import time
import urllib.request

from web_aids import IDLE_WAITERS, browser, spread

# The categories DevTools' Performance panel records (less its JavaScript sampler).
CATEGORIES = ("devtools.timeline,disabled-by-default-devtools.timeline,disabled-by-default-devtools.timeline.frame,"
              "v8.execute,blink.console,blink.user_timing,loading,latencyInfo")
MARK = "present-bench-key"
# Gives `count` keys, PgDn and PgUp (or Down and Up) in turns, each marked in the trace, each
# after the last one's picture is drawn and the program waits again.
KEYS = """
const [count, keys, out, mark, done] = arguments;  // out: the ids taken out of the layout
for (const id of ['text', 'live']) document.getElementById(id).style.display = out.includes(id) ? 'none' : '';
window.__layerOut = out.includes('text');
""" + IDLE_WAITERS + """
let left = count, turn = 0;
function next() {
  if (left-- === 0) return setTimeout(done, 50);
  // The program waits again once its picture is drawn, in the frame's callback: the next key
  // comes after that frame, and no frame is asked for by the bench.
  window.__idleWaiters.push(() => setTimeout(next, 30));
  performance.mark(mark);
  document.querySelector("#keys button[data-key='" + keys[turn++ % 2] + "']").click();
}
next();
"""
# With the layer out the rows are not written: the page's text nodes keep what they held.
LAYER_OUT = """
window.__layerOut = false;
const rowData = Object.getOwnPropertyDescriptor(CharacterData.prototype, 'data');
Object.defineProperty(CharacterData.prototype, 'data', {
  get() { return rowData.get.call(this); },
  set(value) { if (!window.__layerOut) rowData.set.call(this, value); },
});
"""
FLOOR = """
const [count, withText, mark, done] = arguments;
document.getElementById('text').style.display = withText ? '' : 'none';
let left = count;
(function next() {
  if (left-- === 0) return setTimeout(done, 50);
  setTimeout(() => {
    performance.mark(mark);
    setTimeout(() => { present(withText); setTimeout(next, 30); }, 0);
  }, 0);
})();
"""


class DevTools:
    """A second DevTools client of the browser chromedriver runs, over its own WebSocket (the
    standard library's sockets: selenium's CDP calls cannot take the trace's events)."""

    def __init__(self, address):
        host, port = address.rsplit(":", 1)
        with urllib.request.urlopen("http://%s:%s/json/version" % (host, port)) as reply:
            path = "/" + json.load(reply)["webSocketDebuggerUrl"].split("/", 3)[3]
        self.sock = socket.create_connection((host, int(port)))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self.sock.recv(4096)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise SystemExit("web_present: DevTools refused the connection: %r" % head[:80])
        self.next_id = 0

    def _take(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise SystemExit("web_present: DevTools closed the connection")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def _message(self):
        data = b""
        while True:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(n)
            if first & 0x0F in (1, 2, 0):
                data += payload
                if first & 0x80:
                    return json.loads(data)

    def call(self, method, **params):
        """Sends a command; returns its result and the events that came before it."""
        self.next_id += 1
        body = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        head = bytes([0x81]) + (bytes([0x80 | len(body)]) if len(body) < 126 else bytes([0xFE]) + struct.pack(">H", len(body)))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(body)))
        events = []
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                return message.get("result", {}), events
            events.append(message)

    def event(self, method):
        while True:
            message = self._message()
            if message.get("method") == method:
                return message["params"]


def trace_start(devtools):
    devtools.call("Tracing.start", transferMode="ReturnAsStream",
                  traceConfig={"recordMode": "recordAsMuchAsPossible", "includedCategories": CATEGORIES.split(",")})


def trace_events(devtools):
    """Ends the trace; its events."""
    _, events = devtools.call("Tracing.end")
    done = next((e["params"] for e in events if e.get("method") == "Tracing.tracingComplete"), None) or \
        devtools.event("Tracing.tracingComplete")
    text = []
    while True:
        chunk, _ = devtools.call("IO.read", handle=done["stream"], size=1 << 22)
        text.append(base64.b64decode(chunk["data"]).decode() if chunk.get("base64Encoded") else chunk["data"])
        if chunk.get("eof"):
            break
    devtools.call("IO.close", handle=done["stream"])
    trace = json.loads("".join(text))
    return trace["traceEvents"] if isinstance(trace, dict) else trace


class Trace:
    """The measurements of one run, each a run of marked keys, read from the trace at the end."""

    def __init__(self, driver):
        self.driver = driver
        self.count = 0
        self.devtools = DevTools(driver.capabilities["goog:chromeOptions"]["debuggerAddress"])
        trace_start(self.devtools)

    def measure(self, script, *args):
        """Runs `script` with its mark's name; returns the name, for figures() once the run is over."""
        self.count += 1
        name = "%s:%d" % (MARK, self.count)
        self.driver.execute_async_script(script, *args, name)
        return name

    def read(self):
        events = trace_events(self.devtools)
        if os.environ.get("PRESENT_TRACE"):  # the whole trace, for DevTools' Performance panel
            with open(os.environ["PRESENT_TRACE"], "w") as f:
                json.dump(events, f)
        self.marks = {}
        for e in events:
            if e.get("ph") in ("I", "i", "R", "n") and e.get("name", "").startswith(MARK + ":"):
                self.marks.setdefault(e["name"], []).append((e["ts"], (e["pid"], e["tid"])))
        self.tasks, self.frames = {}, {}
        for thread in {m[0][1] for m in self.marks.values()}:
            mine = sorted((e for e in events if (e["pid"], e["tid"]) == thread and e.get("ph") == "X" and "dur" in e),
                          key=lambda e: (e["ts"], -e["dur"]))
            tasks, end = [], -1
            for e in mine:
                if e["name"] == "RunTask" and e["ts"] >= end:
                    tasks.append(e)
                    end = e["ts"] + e["dur"]
            self.tasks[thread] = tasks
            self.frames[thread] = sorted(e["ts"] for e in events if (e["pid"], e["tid"]) == thread and e["name"] == "BeginMainThreadFrame")

    def figures(self, name):
        """(present, key, frames, all), the medians over the keys of measurement `name` (its first
        two let go, and the last, whose window has no next mark): for each key, the main
        thread's top-level tasks from its mark to the next; those that ran an animation frame are
        the present's."""
        marks = sorted(self.marks.get(name, []))
        if len(marks) < 4:
            raise SystemExit("web_present: %d marks of %s in the trace (its buffer full?); %s" % (len(marks), name, sorted((k, len(v)) for k, v in self.marks.items())))
        thread = marks[0][1]
        figures = []
        for (mark, _), (after, _) in list(zip(marks, marks[1:]))[2:]:
            present = key = 0.0
            count = 0
            for task in self.tasks[thread]:
                if task["ts"] + task["dur"] <= mark or task["ts"] >= after:
                    continue
                if any(task["ts"] <= f < task["ts"] + task["dur"] for f in self.frames[thread]):
                    present += task["dur"]
                    count += 1
                else:
                    key += task["dur"]
            figures.append((present / 1000, key / 1000, count, (present + key) / 1000))
        return tuple(statistics.median(f[i] for f in figures) for i in range(4))


def wait_for(driver, script, seconds=20):
    deadline = time.monotonic() + seconds
    while not driver.execute_script("return !!(window.pelvan37 && (" + script + "))"):
        if time.monotonic() > deadline:
            raise SystemExit("web_present: timed out waiting for " + script)
        time.sleep(0.05)


def rounds(count, measure_one, sides=(True, False)):
    """`measure_one(side)` for each side in `count` rounds, each round's order turned."""
    results = {side: [] for side in sides}
    for round in range(count):
        for side in sides[round % len(sides):] + sides[:round % len(sides)]:
            results[side].append(measure_one(side))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("page", nargs="?", default="build-web/index.html")
    parser.add_argument("--presents", type=int, default=30, help="keys a measurement")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="pelvan37-present-bench-")
    driver = browser(work, LAYER_OUT, metrics=False)
    try:
        print("load %s at the start" % " ".join("%.2f" % x for x in os.getloadavg()))
        driver.get("file://" + os.path.abspath(args.page))
        wait_for(driver, "pelvan37.mode === 19")
        driver.execute_script("document.getElementById('any').click()")  # the on-screen keys work unseen too
        wait_for(driver, "pelvan37.state === 'waiting' && pelvan37.mode === 3")
        trace = Trace(driver)
        keys = args.presents + 3
        # True: the page as it is; False: the text layer out; "live": the live region out too.
        out = {True: [], False: ["text"], "live": ["text", "live"]}
        pages = rounds(args.rounds, lambda side: trace.measure(KEYS, keys, ["PageDown", "PageUp"], out[side]), (True, False, "live"))
        lines = rounds(args.rounds, lambda side: trace.measure(KEYS, keys, ["ArrowDown", "ArrowUp"], out[side]))
        screens = {}  # the pages the layer showed, for the floor to write the same text
        for key in ("PageDown", "PageUp", "ArrowDown", "ArrowUp"):
            trace.measure(KEYS, 1, [key], [])
            screens[key] = driver.execute_script("return [...document.querySelectorAll('#text > div')].map((row) => row.textContent)")
        driver.get("file://" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_floor.html"))
        driver.execute_script("usePages(arguments[0])", [screens["PageDown"], screens["PageUp"]])
        floor = rounds(args.rounds, lambda text: trace.measure(FLOOR, keys, text))
        # A Down's floor: the bare page's rows a line apart, those that only moved moved as nodes.
        driver.execute_script("usePages(arguments[0], true)", [screens["ArrowDown"], screens["ArrowUp"]])
        floor_lines = [trace.measure(FLOOR, keys, True) for _ in range(args.rounds)]
        time.sleep(0.5)
        trace.read()
        pages, lines, floor = ({side: [trace.figures(name) for name in names] for side, names in results.items()}
                               for results in (pages, lines, floor))
        floor_lines = [trace.figures(name) for name in floor_lines]

        def present(side):
            return [f[0] for f in side]
        bare = [f[3] for f in floor[False]]  # the bare page's present is all its window holds
        alone = present(pages[False])
        print("%d rounds of %d keys each; medians of the rounds, each round's the median of its keys" % (args.rounds, args.presents))
        print("PgDn/PgUp, with the text layer:    the present %s in %.0f frames; the key's own work %s" % (
            spread(present(pages[True])), statistics.median(f[2] for f in pages[True]), spread([f[1] for f in pages[True]])))
        print("PgDn/PgUp, without it:             the present %s; the key's own work %s" % (
            spread(alone), spread([f[1] for f in pages[False]])))
        print("PgDn/PgUp, without it or the live region: the present %s" % spread(present(pages["live"])))
        print("Down/Up, with the text layer:      the present %s in %.0f frames; the key's own work %s" % (
            spread(present(lines[True])), statistics.median(f[2] for f in lines[True]), spread([f[1] for f in lines[True]])))
        print("Down/Up, without it:               the present %s" % spread(present(lines[False])))
        print("a bare page redrawing a 720x400 canvas: %s; with its 25 rows of text: %s" % (
            spread(bare), spread([f[3] for f in floor[True]])))
        ratios = sorted(a / b for a, b in zip(alone, bare))
        print("the page's present after PgDn without the text layer beside the bare redraw: %.2fx (the rounds' ratios %.2f to %.2f)" % (
            statistics.median(alone) / statistics.median(bare), ratios[0], ratios[-1]))
        layer = [a - b for a, b in zip(present(pages[True]), alone)]
        layer_floor = [a[3] - b for a, b in zip(floor[True], bare)]
        print("the text layer: %s a PgDn's present; its floor (the bare page's rows) %s; %.2fx its floor" % (
            spread(layer), spread(layer_floor), statistics.median(layer) / statistics.median(layer_floor)))
        both = [a - b for a, b in zip(present(pages[True]), present(pages["live"]))]
        print("the text layer and the live region: %s a PgDn's present; %.2fx the text layer's floor" % (
            spread(both), statistics.median(both) / statistics.median(layer_floor)))
        with_layer = statistics.median(present(pages[True]))
        print("a Down's present beside a PgDn's, with the text layer: %.2fx (%.3f against %.3f ms)" % (
            statistics.median(present(lines[True])) / with_layer, statistics.median(present(lines[True])), with_layer))
        floor_page = statistics.median(f[3] for f in floor[True])
        print("its floor: the bare page's Down (1 row moved, 2 written) beside its PgDn (25 rows written): %.2fx (%.3f against %.3f ms)" % (
            statistics.median(f[3] for f in floor_lines) / floor_page, statistics.median(f[3] for f in floor_lines), floor_page))
        print("load %s at the end" % " ".join("%.2f" % x for x in os.getloadavg()))
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
