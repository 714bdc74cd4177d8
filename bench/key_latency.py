#!/usr/bin/python3
"""Down -> the first byte on the terminal: pelvan37 beside less, on pseudo-terminals of 80x25.

usage: bench/key_latency.py PELVAN37 DATAFILE [PRESSES] [ROUNDS]

Each round starts both programs on the document, lets each settle on its first page (pelvan37
after the title, ended by Enter), then presses Down PRESSES times in each, in turns, timing
from the write of the key to the first byte the program answers with. Prints the load and the
medians of each program and their ratio; only the ratio of one run means much on a shared
machine.
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

DOWN = b"\x1b[B"


def start(argv, folder, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def drain(fd, seconds):
    """Reads whatever the program writes for SECONDS."""
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                return


def settle(fd, quiet=0.15, limit=5.0):
    """Reads until the program has written nothing for QUIET seconds (at most LIMIT)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return
        os.read(fd, 65536)


def press(fd):
    """Milliseconds from writing Down to the first byte back; None when nothing came in 1 s."""
    start_ns = time.monotonic_ns()
    os.write(fd, DOWN)
    ready, _, _ = select.select([fd], [], [], 1.0)
    if not ready:
        return None
    took = (time.monotonic_ns() - start_ns) / 1e6
    settle(fd, 0.05)
    return took


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pelvan37, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    presses = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    less = shutil.which("less")
    if not less:
        sys.exit("less is not installed: it is the anchor")
    folder = tempfile.mkdtemp(prefix="pelvan37-keys-")
    shutil.copy(data, os.path.join(folder, "Pelvan37.Dat"))
    # less shows the same document as the reader does: in UTF-8, one line a line (pelvan37 --text).
    with open(os.path.join(folder, "doc.txt"), "wb") as text:
        subprocess.run([pelvan37, "--text"], cwd=folder, stdout=text, check=True)
    env = dict(os.environ, TERM="xterm-256color", PELVAN37_HOST="terminal", LC_ALL="C.UTF-8", LESS="",
               LESSOPEN="", LESSCLOSE="", LESSHISTFILE="-")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    times = {"pelvan37": [], "less": []}
    lost = {"pelvan37": 0, "less": 0}
    print("load %s" % " ".join("%.2f" % x for x in os.getloadavg()))
    try:
        for _ in range(rounds):
            ours = start([pelvan37], folder, env)
            anchor = start([less, "doc.txt"], folder, env)
            drain(ours[1], 1.5)
            os.write(ours[1], b"\r")
            settle(ours[1])
            settle(anchor[1])
            for _ in range(presses):
                for name, (_, fd) in (("pelvan37", ours), ("less", anchor)):
                    drain(fd, 0.03)
                    took = press(fd)
                    if took is None:
                        lost[name] += 1
                    else:
                        times[name].append(took)
            for pid, fd in (ours, anchor):
                os.kill(pid, signal.SIGTERM)
                os.waitpid(pid, 0)
                os.close(fd)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    medians = {}
    for name, values in times.items():
        if not values:
            sys.exit("%s answered no key" % name)
        medians[name] = statistics.median(values)
        print("%-8s Down -> first byte: median %.3f ms, min %.3f, max %.3f (%d presses, %d unanswered)"
              % (name, medians[name], min(values), max(values), len(values), lost[name]))
    print("pelvan37 / less: %.2fx" % (medians["pelvan37"] / medians["less"]))


if __name__ == "__main__":
    main()
