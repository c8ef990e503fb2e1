#!/usr/bin/env python3
"""The callgrind gate: user-space instruction counts of fixed runs of the
static temporax, which are the same from run to run, held to a baseline
recorded in this folder (callgrind_baseline.txt), so that a regression cannot
land unseen:

  one run of `temporax D1 F1 PYESTERDAY`  instructions / the static C floor's
                                          (a program that prints one line)
  a command file of lines "D1 P"          instructions a line
  lines "T<iso> D1 P" and "T<iso> P"      instructions a line
  200 distinct V writes in one run        instructions, and instructions a
  (a session of capacity 32768)           byte of the block that a write scans

Each figure fails when it passes its baseline by more than ROOM. The goals
of the figures (speeds against the peers, bench/) are reported beside them,
but the gate holds the baseline, not the goal: a change that costs
instructions on purpose (a fast path deleted for a general rule) records the
new figures with --record, and the baseline file's diff shows the cost in
the same commit. A figure well below its baseline is reported, so that the
baseline is recorded anew and the gain cannot be lost again unseen.

Both programs run in one fixed, small environment, since glibc's start-up
reads every variable and the counts grow with the environment. Each run's
output is checked as well. The measured clock is the system's, not
TEMPORAX_NOW: the count of one run includes reading local time, as a real
run does; a run at the fixed clock checks that run's output.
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
WRITES = 200

BASELINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "callgrind_baseline.txt")
# Counts repeat exactly on one machine. The room is for the allocator's few
# hundred instructions in the one run, and for another processor, on which
# glibc picks other string functions (memchr, memcpy) under valgrind.
ROOM = 0.05
# A figure this far below its baseline asks for the baseline to be recorded.
STALE = 0.10

# The figures: key in the baseline file, name, and goal where there is one.
# The one run's goal is not met: its floor is the static C program on the
# static program's own C library (musl's, 1,400 instructions), which does
# nothing else, while the program reads the zone file that the gate's TZ
# names and its rules, and looks up its environment variables (musl's getenv
# runs strncmp on every entry): most of the run's 12,000 instructions.
FIGURES = [
    ("one_run_ratio", "one run, instructions / C floor", 1.25),
    ("per_line", "command file D1 P, instructions a line", None),
    ("read_line", "T<iso> D1 P lines, instructions a line", None),
    ("print_line", "T<iso> P lines, instructions a line", None),
    ("writes", f"{WRITES} V writes, instructions", 4_000_000),
    ("scan_byte", "the same, a byte of the block scanned", 3.0),
]


def read_baseline(path):
    values = {}
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                values[line[0]] = float(line[1])
    return values


def write_baseline(path, figures):
    with open(path, "w") as f:
        f.write("# The callgrind gate's figures (callgrind_gate.py), recorded with --record.\n"
                "# A commit that changes them on purpose records them anew.\n")
        for key, _, _ in FIGURES:
            value = figures[key]
            f.write(f"{key} {value:.3f}\n" if isinstance(value, float) else f"{key} {value}\n")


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
    six bytes and so cost the scan the most) set in the session before the
    written ones, counted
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


def code_segments(program):
    """The program's executable segments, (start, end) each, in order."""
    out = subprocess.run(["readelf", "-lW", program], capture_output=True, text=True, check=True).stdout
    segments = []
    for line in out.splitlines():
        p = line.split()
        if p and p[0] == "LOAD" and "E" in p[6:-1]:
            start = int(p[2], 16)
            segments.append((start, start + int(p[5], 16)))
    return segments


def outside_first_segment(valgrind, temporax, work, env):
    """Where the static program's link gives the main job's code a segment
    of its own (cmake/hot_text.ld), the functions that the P and V runs
    execute outside it: each such function costs every run a second window
    of code, mapped and counted in its peak memory."""
    segments = code_segments(temporax)
    if len(segments) < 2:
        return []
    first, rest = segments[0], segments[1:]
    session = os.path.join(work, "LAYOUT.SES")
    with open(session, "w") as f:
        f.write("temporax-session 2\ndos 5.00\ncapacity 32768\n")
    v_env = dict(env, TEMPORAX_DOSMEM=session)
    # The first V run saves the session; the measured one finds it as it left it.
    subprocess.run([temporax, "D1", "F1", "VYESTERDAY"], cwd=work, env=v_env, capture_output=True, check=True)
    found = set()
    out = os.path.join(work, "layout.out")
    for argv, run_env in (([temporax, "D1", "F1", "PYESTERDAY"], env), ([temporax, "D1", "F1", "VYESTERDAY"], v_env)):
        subprocess.run([valgrind, "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no", "--compress-strings=no",
                        f"--callgrind-out-file={out}"] + argv, cwd=work, env=run_env, capture_output=True, check=True)
        function = None
        with open(out) as f:
            for line in f:
                if line.startswith("fn="):
                    function = line[3:].strip()
                elif line.startswith("0x"):
                    at = int(line.split()[0], 16)
                    if not first[0] <= at < first[1] and any(s <= at < e for s, e in rest):
                        found.add(function)
    return sorted(found)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--valgrind", default="valgrind")
    ap.add_argument("--temporax", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--baseline", default=BASELINE)
    ap.add_argument("--record", action="store_true", help="write the figures as the new baseline")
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

        outside = outside_first_segment(args.valgrind, temporax, work, ENV)
        if outside:
            problems.append("the P and V runs execute code outside the program's first segment ("
                            + ", ".join(outside) + "): list it anew with scripts/hot_text.py BUILD")

        # Runs with known output: Now-free, or at Now fixed by TEMPORAX_NOW
        # (the measured run's own words).
        fixed = dict(ENV, TEMPORAX_NOW="2006-04-29T12:34:56")
        for argv, env, want in (
            (["T2006-04-29T12:34:56", "D1", "F1", "PYESTERDAY"], ENV, b"SET YESTERDAY=2006-04-28\n"),
            (["T2006-04-29T12:34:56", "F4", "QWEEK"], ENV, b"@SET WEEK=2006-17-06T12:34:56\n"),
            (["D1", "F1", "PYESTERDAY"], fixed, b"SET YESTERDAY=2006-04-28\n"),
        ):
            got = subprocess.run([temporax] + argv, cwd=work, env=env, capture_output=True)
            if got.stdout != want or got.returncode != 0:
                problems.append(f"{' '.join(argv)}: got {got.stdout!r} (exit {got.returncode}), want {want!r}")

    figures = {
        "one_run_ratio": one_ir / floor_ir,
        "per_line": (full_ir - empty_ir) / LINES,
        "read_line": (read_ir - empty_ir) / LINES,
        "print_line": (print_ir - empty_ir) / LINES,
        "writes": writes_ir,
        "scan_byte": scan_byte,
    }
    if args.record:
        if problems:
            for p in problems:
                print("FAIL " + p)
            return 1
        write_baseline(args.baseline, figures)
        print(f"recorded {args.baseline}")
    baseline = read_baseline(args.baseline)
    print(f"{'figure':42} {'now':>12} {'baseline':>12} {'ratio':>7}  goal")
    for key, name, goal in FIGURES:
        value = figures[key]
        if key not in baseline:
            problems.append(f"{name}: no baseline in {args.baseline}")
            continue
        base = baseline[key]
        ratio = value / base
        shown = f"{value:.3f}" if key in ("one_run_ratio", "scan_byte") else f"{value:.0f}"
        state = "" if goal is None else f"<= {goal}: {'met' if value <= goal else 'NOT met'}"
        base_shown = f"{base:.3f}" if key in ("one_run_ratio", "scan_byte") else f"{base:.0f}"
        print(f"{name:42} {shown:>12} {base_shown:>12} {ratio:7.3f}  {state}")
        if ratio > 1 + ROOM:
            problems.append(f"{name}: {shown} is {ratio:.3f}x its baseline {base:g}, more than {1 + ROOM}x")
        elif ratio < 1 - STALE:
            print(f"NOTE {name}: {ratio:.3f}x its baseline; record the baseline anew (--record)")
    print(f"(one run: {one_ir} instructions, the C floor {floor_ir})")
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
