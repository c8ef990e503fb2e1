#!/usr/bin/env python3
"""The measurements behind bench/run.sh and the table it prints."""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import time

LINES = 1_000_000
CALLGRIND_LINES = 100_000
# From the year 9999, so that a million days back stay in the calendar.
START = "T9999-12-31T12:00:00"


def hyperfine(commands, runs, shell=False, warmup=3):
    """Median seconds of each command, measured side by side in one hyperfine
    run: on a shared machine a few slow runs move the mean by a fifth or more,
    the median hardly."""
    out = "/tmp/temporax-bench-hyperfine.json"
    argv = ["hyperfine", "--style", "none", "--warmup", str(warmup), "--runs", str(runs), "--export-json", out]
    if not shell:
        argv.append("-N")
    subprocess.run(argv + commands, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        return [r["median"] for r in json.load(f)["results"]]


def callgrind(argv, cwd, stdin=None):
    out = os.path.join(cwd, "callgrind.out")
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as inp:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + argv, cwd=cwd,
                       stdin=inp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise SystemExit(f"no count for {argv}")


def peak_kb(argv, cwd, runs=11):
    """The median peak resident size of several runs: one run's figure moves by
    a hundred kB or more with the state of the machine."""
    sizes = []
    for _ in range(runs):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd, capture_output=True, text=True)
        sizes.append(int(r.stderr.strip().splitlines()[-1]))
    return sorted(sizes)[runs // 2]


def write_inputs(work):
    with open(os.path.join(work, "D1P.CMD"), "wb") as f:
        f.write(b"D1 P\r\n" * LINES)
    with open(os.path.join(work, "D1P100K.CMD"), "wb") as f:
        f.write(b"D1 P\r\n" * CALLGRIND_LINES)
    open(os.path.join(work, "EMPTY.CMD"), "wb").close()
    r = random.Random(20060429)
    dates = []
    for _ in range(LINES):
        y, mo, d = r.randint(1900, 2099), r.randint(1, 12), r.randint(1, 28)
        h, mi, s = r.randint(0, 23), r.randint(0, 59), r.randint(0, 59)
        dates.append(f"{y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}:{s:02d}")
    with open(os.path.join(work, "TD1P.CMD"), "w") as f:
        f.write("".join(f"T{x} D1 P\r\n" for x in dates))
    with open(os.path.join(work, "DATES.TXT"), "w") as f:
        f.write("".join(x + "\n" for x in dates))


def row(what, goal, measured, met):
    mark = "met" if met else "NOT met"
    return f"| {what} | {goal} | {measured} | {mark} |"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", required=True)
    ap.add_argument("--temporax", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--calendar-bench", required=True)
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    work, tx, floor = a.work, a.temporax, a.floor
    write_inputs(work)
    os.chdir(work)
    yesterday = int(time.time()) - 86400

    one = [tx, "D1", "F1", "PYESTERDAY"]
    dadd = ["dateutils.dadd", "today", "-1d"]
    gdate = ["date", "-d", "yesterday", "+SET YESTERDAY=%F"]
    bbox = ["busybox", "date", "-d", f"@{yesterday}", "+SET_YESTERDAY=%F"]
    print("timing one run (hyperfine -N) ...", file=sys.stderr)
    t_floor, t_one, t_dadd, t_date, t_bbox = hyperfine(
        [floor, " ".join(one), " ".join(dadd), "date -d yesterday +SET_YESTERDAY=%F", " ".join(bbox)], a.runs * 10)
    print("counting instructions (callgrind) ...", file=sys.stderr)
    i_floor, i_one, i_dadd, i_date = (callgrind(x, work) for x in ([floor], one, dadd, gdate))
    m_floor, m_one, m_dadd, m_date = (peak_kb(x, work) for x in ([floor], one, dadd, gdate))

    print("timing a million lines ...", file=sys.stderr)
    t_file, t_dconv, t_datef = hyperfine(
        [f"{tx} {START} @D1P.CMD", "dateutils.dconv -f %F < DATES.TXT", "date -f DATES.TXT +%F"],
        max(3, a.runs // 5), shell=True, warmup=1)
    i_full = callgrind([tx, START, "@D1P100K.CMD"], work)
    i_empty = callgrind([tx, START, "@EMPTY.CMD"], work)
    per_line = (i_full - i_empty) / CALLGRIND_LINES
    t_iso, t_dadd_file = hyperfine([f"{tx} @TD1P.CMD", "dateutils.dadd -1d < DATES.TXT"], max(5, a.runs // 2),
                                   shell=True, warmup=1)

    print("calendar round trips (Google Benchmark) ...", file=sys.stderr)
    # The median of nine repetitions of each: one repetition moves by a tenth
    # with the load of a shared machine.
    gb = subprocess.run([a.calendar_bench, "--benchmark_filter=RoundTrip", "--benchmark_format=json",
                         "--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true"],
                        capture_output=True, text=True, check=True)
    ns = {b["run_name"]: b["real_time"] for b in json.loads(gb.stdout)["benchmarks"]
          if b.get("aggregate_name") == "median"}
    rt_ours, rt_ns, rt_glibc = ns["BM_RoundTripYMDToMJD"], ns["BM_RoundTripNeriSchneider"], ns["BM_RoundTripGlibc"]

    com = None
    for p in (os.path.join(a.source, "build-dos", "TEMPORAX.COM"), os.path.join(a.source, "build", "TEMPORAX.COM")):
        if os.path.exists(p):
            com = os.path.getsize(p)

    lines_s = LINES / t_file
    print()
    print("| what | goal | measured | |")
    print("|---|---|---|---|")
    print(row("one run of `temporax D1 F1 PYESTERDAY`, time / static C floor", "<= 1.10x",
              f"{t_one / t_floor:.2f}x ({t_one * 1e3:.2f} ms / {t_floor * 1e3:.2f} ms); dadd {t_dadd / t_floor:.2f}x, "
              f"GNU date {t_date / t_floor:.2f}x, busybox {t_bbox / t_floor:.2f}x", t_one / t_floor <= 1.10))
    print(row("user-space instructions of that run / C floor (callgrind)", "<= 1.25x",
              f"{i_one / i_floor:.2f}x ({i_one} / {i_floor}); dadd {i_dadd / i_floor:.1f}x, GNU date {i_date / i_floor:.1f}x",
              i_one / i_floor <= 1.25))
    print(row("peak memory of that run", "<= 600 kB",
              f"{m_one} kB (floor {m_floor} kB, dadd {m_dadd} kB, GNU date {m_date} kB)", m_one <= 600))
    print(row("1,000,000 lines `D1 P`, lines a second", ">= 10 M/s",
              f"{lines_s / 1e6:.1f} M/s; dconv {LINES / t_dconv / 1e6:.1f} M/s, GNU date -f {LINES / t_datef / 1e6:.2f} M/s",
              lines_s >= 10e6))
    print(row("the same, instructions a line (callgrind)", "<= 800", f"{per_line:.0f}", per_line <= 800))
    print(row("1,000,000 lines `T<iso> D1 P` / `dateutils.dadd -1d` on the same dates", ">= 2x",
              f"{t_dadd_file / t_iso:.2f}x ({LINES / t_iso / 1e6:.1f} M/s against {LINES / t_dadd_file / 1e6:.1f} M/s)",
              t_dadd_file / t_iso >= 2))
    print(row("calendar round trip (chained) / Neri-Schneider", "<= 2.5x",
              f"{rt_ours / rt_ns:.2f}x ({rt_ours:.1f} ns / {rt_ns:.1f} ns)", rt_ours / rt_ns <= 2.5))
    print(row("glibc gmtime_r + timegm / calendar round trip", ">= 3x",
              f"{rt_glibc / rt_ours:.2f}x ({rt_glibc:.1f} ns / {rt_ours:.1f} ns)", rt_glibc / rt_ours >= 3))
    if com is None:
        print("| `TEMPORAX.COM` size | <= 24 KiB (16 KiB stretch) | not built in this tree | - |")
    else:
        print(row("`TEMPORAX.COM` size", "<= 24 KiB (16 KiB stretch)", f"{com} bytes ({com / 1024:.1f} KiB)",
                  com <= 24 * 1024))


if __name__ == "__main__":
    main()
