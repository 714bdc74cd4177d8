#!/usr/bin/python3
"""`pelvan37 --text` beside `iconv -f CP437 -t UTF-8` over the same issue.

usage: bench/issue_text.py PELVAN37 DATAFILE [RUNS]

Each run starts both, in turns (the order changed from run to run), with the issue in the
current folder and standard output to /dev/null, and times each from its start to its end
(wall clock). pelvan37 checks the data file's size
and its own executable's seal first, as a run does, then writes the issue as UTF-8; iconv only
converts. Prints the load, each one's median and range, and the ratio of the medians and the
median of the runs' own ratios.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(argv):
    """Milliseconds of wall clock from the start to the end of one run, in the current folder."""
    with open(os.devnull, "wb") as null:
        began = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, dict(os.environ, LC_ALL="C.UTF-8"),
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        os.waitpid(pid, 0)
        return (time.perf_counter() - began) * 1000


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pelvan37, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    iconv = shutil.which("iconv")
    if not iconv:
        sys.exit("issue_text: iconv is not installed")
    folder = tempfile.mkdtemp(prefix="pelvan37-text-")
    shutil.copy(data, os.path.join(folder, "Pelvan37.Dat"))
    commands = {"pelvan37 --text": [pelvan37, "--text"],
                "iconv -f CP437": [iconv, "-f", "CP437", "-t", "UTF-8", "Pelvan37.Dat"]}
    check = subprocess.run(commands["pelvan37 --text"], cwd=folder, capture_output=True)
    if check.returncode != 0:
        sys.exit("issue_text: pelvan37 --text failed: %s" % check.stderr.decode(errors="replace"))
    times = {name: [] for name in commands}
    ratios = []
    load = " ".join("%.2f" % x for x in os.getloadavg())
    here = os.getcwd()
    os.chdir(folder)
    try:
        for run in range(runs):
            names = list(commands)
            if run % 2:
                names.reverse()
            this = {}
            for name in names:
                this[name] = timed(commands[name])
                times[name].append(this[name])
            ratios.append(this["pelvan37 --text"] / this["iconv -f CP437"])
    finally:
        os.chdir(here)
        shutil.rmtree(folder, ignore_errors=True)
    print("load %s at the start, %s at the end; %d runs, %d bytes of issue" %
          (load, " ".join("%.2f" % x for x in os.getloadavg()), runs, os.path.getsize(data)))
    for name, values in times.items():
        print("%-16s median %.3f ms (%.3f to %.3f)" % (name, statistics.median(values), min(values), max(values)))
    medians = [statistics.median(times[name]) for name in commands]
    print("pelvan37 --text / iconv: %.2fx the medians; the runs' own ratios: median %.2fx (%.2f to %.2f)" %
          (medians[0] / medians[1], statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
