#!/usr/bin/python3
"""Huge files where pelvan37's own are: how soon a window module of 20 GB (sparse) is refused,
and how soon Ctrl+C ends a run whose executable has grown to 20 GB, during its self-check.

usage: bench/huge_files.py PELVAN37 DATAFILE [RUNS]   (PELVAN37 built with its window module)

The module: a copy of pelvan37 beside a 20 GB file in its module's place, started for a window
without a display, timed from the start to the line that refuses the module. The executable: a
copy grown to 20 GB, started in a pseudo-terminal of 80x25, Ctrl+C typed 0.3 s later (well
inside its check, which reads the whole file), timed from the key to the end. Prints the load and
the medians and ranges of RUNS runs of each.
"""
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HUGE = 20 * 1024 ** 3


def module_refusal(folder):
    """Milliseconds from the start to the line that refuses the module."""
    env = dict(os.environ, PELVAN37_HOST="window")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    began = time.perf_counter()
    proc = subprocess.Popen([os.path.join(folder, "pelvan37")], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for line in proc.stderr:
        if b"is not the window module" in line:
            took = (time.perf_counter() - began) * 1000
            break
    else:
        took = None
    proc.wait()
    return took


def break_during_check(executable, folder):
    """Milliseconds from Ctrl+C to the end of the run, and its exit status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(executable, [executable], dict(os.environ, TERM="xterm-256color", PELVAN37_HOST="terminal"))
    time.sleep(0.3)
    began = time.perf_counter()
    os.write(fd, b"\x03")
    while True:
        ready, _, _ = select.select([fd], [], [], 0.001)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                pass
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            took = (time.perf_counter() - began) * 1000
            break
        if time.perf_counter() - began > 60:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            took, status = None, -1
            break
    os.close(fd)
    return took, os.waitstatus_to_exitcode(status) if status != -1 else None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pelvan37, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    module = os.path.join(os.path.dirname(pelvan37), "pelvan37-window.so")
    if not os.path.exists(module):
        sys.exit("huge_files: %s has no window module beside it" % pelvan37)
    folder = tempfile.mkdtemp(prefix="pelvan37-huge-")
    try:
        shutil.copy(data, os.path.join(folder, "Pelvan37.Dat"))
        shutil.copy(pelvan37, os.path.join(folder, "pelvan37"))
        with open(os.path.join(folder, "pelvan37-window.so"), "wb") as huge:
            huge.truncate(HUGE)
        grown = os.path.join(folder, "grown")
        shutil.copy(pelvan37, grown)
        with open(grown, "r+b") as f:
            f.truncate(HUGE)
        print("load %s" % " ".join("%.2f" % x for x in os.getloadavg()))
        refusals = [module_refusal(folder) for _ in range(runs)]
        breaks = [break_during_check(grown, folder) for _ in range(runs)]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    seen = [t for t in refusals if t is not None]
    if seen:
        print("a 20 GB module: refused %.1f ms after the start (median; %.1f to %.1f; %d of %d runs said so)" % (
            statistics.median(seen), min(seen), max(seen), len(seen), runs))
    ended = [t for t, _ in breaks if t is not None]
    codes = sorted({code for _, code in breaks})
    if ended:
        print("a 20 GB executable: Ctrl+C during its check ended the run %.1f ms after the key (median; %.1f to %.1f; "
              "exit statuses %s)" % (statistics.median(ended), min(ended), max(ended), codes))


if __name__ == "__main__":
    main()
