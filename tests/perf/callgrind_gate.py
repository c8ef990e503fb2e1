#!/usr/bin/env python3
"""The callgrind gate: user-space instruction counts of fixed runs of the
static temporax, which are the same from run to run, against their goals, so
that a regression cannot land unseen.

  one run of `temporax D1 F1 PYESTERDAY`  at most 1.25x the static C floor
                                          (a program that prints one line)
  a command file of lines "D1 P"          at most 580 instructions a line
  a command file of lines "T<iso> D1 P"   no more than today's count, with a
  and of lines "T<iso> P"                 little room: their goals are speeds
                                          against dateutils (bench/), which
                                          follow the counts
  200 distinct V writes in one run        at most 4 M instructions, and at most
  (a session of capacity 32768)           3 a byte of the block that a write
                                          scans

Each count is checked against its limit: the goal where the program meets
it, else the figure it stands at now (with a little room), so that it can
only get better; the report says which. Both programs run in one fixed, small
environment, since glibc's start-up reads every variable and the counts grow
with the environment. The static binary's output is checked as well: the
end-to-end table runs a dynamically linked twin (faketime cannot reach a
static one), so these runs are the static build's own end-to-end rows.
"""

import argparse
import datetime
import os
import random
import subprocess
import sys
import tempfile

# What a login shell typically hands a program; fixed, so that counts repeat.
ENV = {
    "PATH": "/usr/local/bin:/usr/bin:/bin",
    "HOME": "/home/user",
    "USER": "user",
    "LOGNAME": "user",
    "SHELL": "/bin/bash",
    "TERM": "xterm-256color",
    "LANG": "C.UTF-8",
    "PWD": "/home/user",
    "TZ": "America/New_York",
}

LINES = 100_000

# goal, limit: the limit is the goal where it is met.
ONE_RUN_GOAL = 1.25
# Not met in this environment, whose TZ names a zone of 236 changes: local
# time comes from the C library, whose first localtime_r reads and parses that
# file, some 11,900 of the run's 35,000 instructions (the run converts once),
# and moves by a few hundred from run to run with the allocator. Where TZ is
# unset (bench/) the file read is a smaller one.
ONE_RUN_LIMIT = 1.70
# Some 550 a line, since the plain calendar text is written without the
# general form's tests and a lone digit needs no parse; the goal follows, with
# 5% of room, so that the cut cannot be lost unseen.
PER_LINE_GOAL = 580
PER_LINE_LIMIT = PER_LINE_GOAL
# Some 1,235 a line: the reader's digit loop, its fields, the calendar text
# and the words' dispatch.
READ_LINE_LIMIT = 1270
# Some 1,010 a line: the same without the day's offset.
READ_PRINT_LIMIT = 1060
WRITES = 200
WRITES_GOAL = 4_000_000
WRITES_LIMIT = WRITES_GOAL
SCAN_BYTE_GOAL = 3.0
SCAN_BYTE_LIMIT = SCAN_BYTE_GOAL


def instructions(valgrind, argv, cwd, env=None):
    out = os.path.join(cwd, "callgrind.out")
    proc = subprocess.run([valgrind, "--tool=callgrind", f"--callgrind-out-file={out}"] + argv,
                          cwd=cwd, env=ENV if env is None else env, capture_output=True)
    total = None
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
    if total is None:
        sys.exit(f"no instruction count for {argv}")
    return total, proc


def session_writes(valgrind, temporax, work, env):
    """Instructions of a run that writes WRITES distinct variables (VAR001 to
    VAR200) into a session of capacity 32768, and the instructions a byte of
    the block that a write scans. The second is the difference that filler
    entries make, so that what every write costs besides its scan, and the
    session's reading and saving, drop out: 200 entries of the shape of the
    written ones (VAR001F=2006-04-29T12:34:56, which agree with VAR001= for
    six bytes and so cost the scan the most) in front of the block, counted
    with 200 writes and with one. Returns (instructions, per byte, problems)."""
    value = "2006-04-29T12:34:56"
    filler = [f"VAR{k:03d}F={value}" for k in range(1, WRITES + 1)]
    filler_bytes = sum(len(e) + 1 for e in filler)
    path = os.path.join(work, "writes.session")
    problems = []

    def run(writes, fill):
        with open(path, "w") as f:
            f.write("temporax-session 2\ndos 5.00\ncapacity 32768\n")
            f.write("".join(f"set {e}\n" for e in (filler if fill else [])))
        words = [f"VVAR{k:03d}" for k in range(1, writes + 1)]
        ir, proc = instructions(valgrind, [temporax, "T2006-04-29T12:34:56"] + words, work,
                                dict(env, TEMPORAX_DOSMEM=path))
        saved = open(path).read()
        # Saved as the session's changes, the filler with them.
        if proc.returncode != 0 or any(f"set VAR{k:03d}={value}\n" not in saved for k in range(1, writes + 1)):
            problems.append(f"{writes} writes{' after filler' if fill else ''}: exit {proc.returncode}, "
                            f"the session lacks a written entry")
        return ir

    total = run(WRITES, False)
    scan = (run(WRITES, True) - total) - (run(1, True) - run(1, False))
    return total, scan / ((WRITES - 1) * filler_bytes), problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--valgrind", default="valgrind")
    ap.add_argument("--temporax", required=True)
    ap.add_argument("--floor", required=True)
    args = ap.parse_args()
    temporax = os.path.abspath(args.temporax)
    floor = os.path.abspath(args.floor)
    problems = []

    with tempfile.TemporaryDirectory(prefix="temporax-perf-") as work:
        with open(os.path.join(work, "D1P.CMD"), "wb") as f:
            f.write(b"D1 P\r\n" * LINES)
        open(os.path.join(work, "EMPTY.CMD"), "wb").close()

        floor_ir, _ = instructions(args.valgrind, [floor], work)
        one_ir, proc = instructions(args.valgrind, [temporax, "D1", "F1", "PYESTERDAY"], work)
        if proc.returncode != 0 or not proc.stdout.startswith(b"SET YESTERDAY="):
            problems.append(f"one run: exit {proc.returncode}, output {proc.stdout!r}")

        # Counted from the year 9999, so that a million days back stay in the calendar.
        start = ["T9999-12-31T12:00:00"]
        full_ir, proc = instructions(args.valgrind, [temporax] + start + ["@D1P.CMD"], work)
        lines = proc.stdout.split(b"\n")
        if proc.returncode != 0 or len(lines) != LINES + 1 or lines[LINES - 1] != b"SET =9726-03-17T12:00:00":
            problems.append(f"command file: exit {proc.returncode}, {len(lines) - 1} lines, last {lines[-2:]!r}")
        empty_ir, _ = instructions(args.valgrind, [temporax] + start + ["@EMPTY.CMD"], work)

        # Each line reads a moment, goes a day back and writes it: dates of
        # 1900 to 2099, as a log might hold, checked against Python.
        rng = random.Random(20060429)
        moments = [datetime.datetime(1900, 1, 1) + datetime.timedelta(seconds=rng.randrange(200 * 365 * 86400))
                   for _ in range(LINES)]
        with open(os.path.join(work, "TD1P.CMD"), "w") as f:
            f.write("".join(f"T{m:%Y-%m-%dT%H:%M:%S} D1 P\r\n" for m in moments))
        read_ir, proc = instructions(args.valgrind, [temporax, "@TD1P.CMD"], work)
        want = "".join(f"SET ={m - datetime.timedelta(days=1):%Y-%m-%dT%H:%M:%S}\n" for m in moments).encode()
        if proc.returncode != 0 or proc.stdout != want:
            problems.append(f"T<iso> D1 P lines: exit {proc.returncode}, output differs from Python's")
        # The same dates read and written back: the work of a date converter.
        with open(os.path.join(work, "TP.CMD"), "w") as f:
            f.write("".join(f"T{m:%Y-%m-%dT%H:%M:%S} P\r\n" for m in moments))
        print_ir, proc = instructions(args.valgrind, [temporax, "@TP.CMD"], work)
        want = "".join(f"SET ={m:%Y-%m-%dT%H:%M:%S}\n" for m in moments).encode()
        if proc.returncode != 0 or proc.stdout != want:
            problems.append(f"T<iso> P lines: exit {proc.returncode}, output differs from Python's")

        writes_ir, scan_byte, found = session_writes(args.valgrind, temporax, work, ENV)
        problems += found

        # The static build's own rows: Now-free runs with known output.
        for argv, want in (
            (["T2006-04-29T12:34:56", "D1", "F1", "PYESTERDAY"], b"SET YESTERDAY=2006-04-28\n"),
            (["T2006-04-29T12:34:56", "F4", "QWEEK"], b"@SET WEEK=2006-17-06T12:34:56\n"),
        ):
            got = subprocess.run([temporax] + argv, cwd=work, env=ENV, capture_output=True)
            if got.stdout != want or got.returncode != 0:
                problems.append(f"{' '.join(argv)}: got {got.stdout!r} (exit {got.returncode}), want {want!r}")

    ratio = one_ir / floor_ir
    per_line = (full_ir - empty_ir) / LINES
    read_line = (read_ir - empty_ir) / LINES
    print_line = (print_ir - empty_ir) / LINES
    rows = [
        ("one run, instructions / C floor", f"{ratio:.3f}x ({one_ir} / {floor_ir})", ratio, ONE_RUN_GOAL,
         ONE_RUN_LIMIT, "x"),
        ("command file, instructions a line", f"{per_line:.0f}", per_line, PER_LINE_GOAL, PER_LINE_LIMIT, ""),
        ("T<iso> D1 P lines, instructions a line", f"{read_line:.0f}", read_line, None, READ_LINE_LIMIT, ""),
        ("T<iso> P lines, instructions a line", f"{print_line:.0f}", print_line, None, READ_PRINT_LIMIT, ""),
        (f"{WRITES} V writes, instructions", f"{writes_ir}", writes_ir, WRITES_GOAL, WRITES_LIMIT, ""),
        ("the same, a byte of the block scanned", f"{scan_byte:.2f}", scan_byte, SCAN_BYTE_GOAL, SCAN_BYTE_LIMIT, ""),
    ]
    for name, shown, value, goal, limit, unit in rows:
        if goal is None:
            state = f"held at <= {limit}{unit}"
        else:
            met = "goal met" if value <= goal else f"goal NOT met (gate at {limit}{unit})"
            state = f"goal <= {goal}{unit}: {met}"
        print(f"{name:40} {shown:28} {state}")
        if value > limit:
            problems.append(f"{name}: {value:.3f} passes its limit {limit}")
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
