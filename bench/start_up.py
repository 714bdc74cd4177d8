#!/usr/bin/python3
"""Exec -> the first screen: pelvan37 beside less, in pseudo-terminals of 80x25.

usage: bench/start_up.py DATAFILE PELVAN37 [PELVAN37 ...] [--runs N]

Each run starts every program named, and less over the same document, in turns (the order
rotated from run to run), each under strace (stopping only at execve and write, through its
seccomp filter), and takes from strace's clock the exec to the first frame: the first write to
the terminal that is not its set-up (entering the alternate screen), as bench/tty_trace.pl
reads it. For pelvan37 that frame comes after the start-up checks (the data file's size, then
the seal over the whole executable); for less it is its first page. Prints the load, each
program's median, range and ratio to less's median, and the median of the runs' own ratios.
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

HERE = os.path.dirname(os.path.abspath(__file__))


def run_once(argv, folder, env):
    """Milliseconds from exec to the first frame, or None when none came."""
    trace = os.path.join(folder, "trace")
    if os.path.exists(trace):
        os.remove(trace)
    command = ["strace", "-f", "--seccomp-bpf", "-ttt", "-y", "-xx", "-s", "64", "-o", trace,
               "-e", "trace=execve,write"] + argv
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execvpe(command[0], command, env)
    end = time.monotonic() + 1.0
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                break
    # The program (strace's child) ends on the signal, and strace with it.
    subprocess.run(["pkill", "-TERM", "-P", str(pid)], check=False)
    os.waitpid(pid, 0)
    os.close(fd)
    parsed = subprocess.run(["perl", os.path.join(HERE, "tty_trace.pl"), trace], capture_output=True, text=True).stdout
    for line in parsed.splitlines():
        if line.startswith("frame "):
            return float(line.split()[1])
    return None


def main():
    args = [a for a in sys.argv[1:]]
    runs = 11
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    if len(args) < 2:
        sys.exit(__doc__)
    data = args[0]
    programs = [os.path.abspath(p) for p in args[1:]]
    for tool in ("strace", "perl", "less"):
        if not shutil.which(tool):
            sys.exit("start_up: %s is not installed" % tool)
    folder = tempfile.mkdtemp(prefix="pelvan37-start-")
    shutil.copy(data, os.path.join(folder, "Pelvan37.Dat"))
    env = dict(os.environ, TERM="xterm-256color", PELVAN37_HOST="terminal", LC_ALL="C.UTF-8", LESS="",
               LESSOPEN="", LESSCLOSE="", LESSHISTFILE="-")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    with open(os.path.join(folder, "doc.txt"), "wb") as text:
        subprocess.run([programs[0], "--text"], cwd=folder, stdout=text, check=True, env=env)
    commands = [(p, [p]) for p in programs] + [("less", [shutil.which("less"), "doc.txt"])]
    times = {name: [] for name, _ in commands}
    ratios = {name: [] for name, _ in commands[:-1]}
    load = " ".join("%.2f" % x for x in os.getloadavg())
    try:
        for run in range(runs):
            shift = run % len(commands)
            this = {}
            for name, argv in commands[shift:] + commands[:shift]:
                took = run_once(argv, folder, env)
                if took is not None:
                    times[name].append(took)
                    this[name] = took
            for name in ratios:
                if name in this and "less" in this:
                    ratios[name].append(this[name] / this["less"])
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("load %s at the start, %s at the end; %d runs, the order rotated" %
          (load, " ".join("%.2f" % x for x in os.getloadavg()), runs))
    anchor = statistics.median(times["less"]) if times["less"] else None
    for name, _ in commands:
        values = times[name]
        if not values:
            print("%s: no frame seen" % name)
            continue
        line = "%s: exec -> first frame median %.2f ms (%.2f to %.2f, %d runs)" % (
            name, statistics.median(values), min(values), max(values), len(values))
        if name != "less" and anchor and ratios[name]:
            r = ratios[name]
            line += "; %.2fx less's median; the runs' own ratios: median %.2fx (%.2f to %.2f)" % (
                statistics.median(values) / anchor, statistics.median(r), min(r), max(r))
        print(line)


if __name__ == "__main__":
    main()
