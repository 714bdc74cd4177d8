#!/usr/bin/python3
"""The simulator walk's golden record, one row a snapshot: its state as the report gives it
(mode, cursor, text, video memory) and the pixels of its picture, each as a SHA-256 (the
picture's as the report gives it, the SHA-256 of the RGB pixels its PNG file would hold).

  sim_walk_table.py write DIR TABLE   records the walk in DIR (report.json) as TABLE
  sim_walk_table.py check DIR TABLE   fails, naming each snapshot that differs from TABLE
"""
import hashlib
import json
import os
import sys

HEADER = """# The simulator walk (tests/e2e/sim_walk.sh), one row a snapshot in the order taken:
# NAME, the SHA-256 of its state in the report (canonical JSON), the SHA-256 of its picture's
# RGB pixels ("-" for none). The row "end" is the report without its snapshots: how the run ended.
# Record again after a change meant to show differently (the commit says which rows changed):
#   tests/e2e/sim_walk.sh build/programs/pelvan37-sim data/Pelvan37.Dat /tmp/walk --write tests/e2e/sim_walk.table
"""


def digest(data):
    return hashlib.sha256(data).hexdigest()


def canonical(value):
    return json.dumps(value, sort_keys=True, ensure_ascii=False, separators=(",", ":")).encode()


def rows_of_walk(folder):
    with open(os.path.join(folder, "report.json"), encoding="utf-8") as f:
        report = json.load(f)
    snaps = report.pop("snaps")
    report["final"].pop("picture")
    rows = []
    for name, state in snaps.items():
        picture = state.pop("picture")
        rows.append((name, digest(canonical(state)), picture))
    rows.append(("end", digest(canonical(report)), "-"))
    return rows


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, state, picture = line.split()
                rows.append((name, state, picture))
    return rows


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("write", "check"):
        sys.exit(__doc__)
    action, folder, table = sys.argv[1:]
    got = rows_of_walk(folder)
    if action == "write":
        with open(table, "w", encoding="utf-8") as f:
            f.write(HEADER)
            for row in got:
                f.write("%s %s %s\n" % row)
        return
    want = read_table(table)
    problems = []
    got_by_name = {name: (state, picture) for name, state, picture in got}
    want_by_name = {name: (state, picture) for name, state, picture in want}
    for name, state, picture in want:
        if name not in got_by_name:
            problems.append("snapshot %s: not taken" % name)
            continue
        now_state, now_picture = got_by_name[name]
        if now_state != state:
            problems.append("snapshot %s: its state (mode, cursor, text or video memory) changed" % name)
        if now_picture != picture:
            problems.append("snapshot %s: its picture changed" % name)
    for name, _, _ in got:
        if name not in want_by_name:
            problems.append("snapshot %s: taken, but not in the record" % name)
    if not problems and [row[0] for row in got] != [row[0] for row in want]:
        problems.append("the snapshots came in another order")
    if problems:
        for problem in problems:
            print("FAIL: " + problem, file=sys.stderr)
        sys.exit("FAIL: %d of %d rows differ from %s (the walk is in %s)" % (len(problems), len(want), table, folder))


if __name__ == "__main__":
    main()
