#!/usr/bin/env python3
"""The measurements behind bench/run.sh and the table it prints."""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "perf"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import callgrind_gate  # noqa: E402  the 200 session writes, measured as the gate measures them
import exit_stop  # noqa: E402

LINES = 1_000_000
CALLGRIND_LINES = 100_000
# From the year 9999, so that a million days back stay in the calendar, and
# from the year 1 forward.
START = "T9999-12-31T12:00:00"
START_FORWARD = "T0001-01-01T12:00:00"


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


def drop_cached(program):
    """Drops the program file's pages from the page cache. Most of a static
    program's figure is its own file's pages, which the kernel maps around
    each page touched when they are in the page cache; how they came there
    (written by the linker, read ahead by an earlier run) moves the figure by
    a fifth. So every program is measured after the same first read."""
    fd = os.open(shutil.which(program) or program, os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)


def exact_peak_kb(argv, cwd, env=None):
    """The peak resident size of one run, exactly: VmHWM, read while the
    process is held at its exit (a ptrace stop, with its memory still
    mapped). getrusage's ru_maxrss is not that figure: the kernel takes it
    from per-CPU counters without adding up what each CPU still holds, up to
    31 pages a CPU for each kind of page, so it moves in steps of 128 kB and
    falls short of the real peak by up to that much (548 kB for a C program
    whose peak is 700 kB)."""
    def hwm(pid):
        with open(f"/proc/{pid}/status") as f:
            return int(re.search(r"^VmHWM:\s*(\d+) kB", f.read(), re.M).group(1))
    peak = exit_stop.at_exit(argv, cwd, env, hwm)
    if peak is None:
        raise SystemExit(f"no peak for {argv}")
    return peak


def peak_kb(argv, cwd, runs=11, env=None):
    """The median of several runs' exact peak resident size, after the
    program's pages were dropped from the cache."""
    drop_cached(argv[0])
    return sorted(exact_peak_kb(argv, cwd, env) for _ in range(runs))[runs // 2]


def launcher_times(launcher, work, commands, rounds, warmup=20, env=None):
    """Median seconds a run of each command, from the C launcher: each run a
    posix_spawn and a wait, all on one CPU (the last this process may use),
    in paired rounds of a shuffled order. A command is (settings, argv),
    the settings added to the environment."""
    cpu = max(os.sched_getaffinity(0))
    listing = os.path.join(work, "launch.txt")
    with open(listing, "w") as f:
        for settings, argv in commands:
            words = [f"{k}={v}" for k, v in settings.items()] + ["--"] if settings else []
            f.write("\t".join(words + list(argv)) + "\n")
    out = subprocess.run([launcher, str(rounds), str(warmup), str(cpu), listing], capture_output=True, text=True,
                         check=True, env=env).stdout
    return [int(line.split()[0]) / 1e9 for line in out.splitlines()]


def session_file(path, entries):
    with open(path, "w") as f:
        f.write("temporax-session 2\ndos 5.00\ncapacity 32768\n" + "".join(f"set {e}\n" for e in entries))
    return path


def maxrss_kb(argv, cwd, runs=11):
    """The median of several runs' ru_maxrss, as /usr/bin/time shows it: the
    figure a user sees, coarser than peak_kb's (see exact_peak_kb)."""
    drop_cached(argv[0])
    sizes = []
    for _ in range(runs):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd, capture_output=True, text=True)
        sizes.append(int(r.stderr.strip().splitlines()[-1]))
    return sorted(sizes)[runs // 2]


def static_elf(path):
    """True when the ELF file names no program interpreter (nothing left for
    a dynamic loader to resolve)."""
    r = subprocess.run(["readelf", "-l", path], capture_output=True, text=True, check=True)
    return "INTERP" not in r.stdout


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
    with open(os.path.join(work, "TP.CMD"), "w") as f:
        f.write("".join(f"T{x} P\r\n" for x in dates))
    with open(os.path.join(work, "DM1P.CMD"), "wb") as f:
        f.write(b"D-1 P\r\n" * LINES)
    with open(os.path.join(work, "DATES.TXT"), "w") as f:
        f.write("".join(x + "\n" for x in dates))


def row(what, goal, measured, met):
    mark = "met" if met else "NOT met"
    return f"| {what} | {goal} | {measured} | {mark} |"


# DOSBox at cycles=fixed 3000, the figures of the version that added the
# benchmark: later versions are held to them, with a tenth for the noise of
# timing a launch from outside.
DOS_FILE_S_BEFORE = 6.9
DOS_RUN_MS_BEFORE = 3.2


def wine_figures(exe, work, launcher, rounds):
    """temporax.exe and a trivial mingw program (floor.c), each run by Wine
    from the launcher, with a wineserver kept for the runs."""
    import run_wine
    wine = run_wine.find_wine()
    mingw = shutil.which("x86_64-w64-mingw32-gcc")
    if not exe or not os.path.isfile(exe) or not wine or not mingw:
        return {"skipped": "temporax.exe, wine64 or x86_64-w64-mingw32-gcc missing"}
    floor_exe = os.path.join(work, "floor.exe")
    subprocess.run([mingw, "-O2", "-s", "-o", floor_exe, os.path.join(HERE, "floor.c")], check=True)
    print("temporax.exe and a trivial mingw program under Wine ...", file=sys.stderr)
    w = run_wine.Wine(wine, os.path.join(work, "wine"))
    w.start()
    try:
        t_exe, t_floor = launcher_times(launcher, work, [({}, [wine, os.path.abspath(exe), "D1", "F1", "PYESTERDAY"]),
                                                         ({}, [wine, floor_exe])], rounds, warmup=3, env=w.env)
    finally:
        w.stop()
    return {"exe": t_exe, "floor": t_floor}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", required=True)
    ap.add_argument("--temporax", required=True, help="the default build's temporax")
    ap.add_argument("--dynamic", required=True, help="its dynamically linked twin")
    ap.add_argument("--floor", required=True, help="the static glibc C floor")
    ap.add_argument("--floor-musl", required=True, help="the static musl C floor")
    ap.add_argument("--floor-nolibc", required=True, help="the floor with no C library")
    ap.add_argument("--launcher", required=True, help="the posix_spawn launcher")
    ap.add_argument("--exe", help="temporax.exe, timed under Wine beside a trivial mingw program")
    ap.add_argument("--calendar-bench", required=True)
    ap.add_argument("--com", required=True, help="TEMPORAX.COM")
    ap.add_argument("--dosbox", default="dosbox")
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    work = a.work
    tx, dyn, floor, floor_musl, floor_nolibc, launcher = (
        os.path.abspath(x) for x in (a.temporax, a.dynamic, a.floor, a.floor_musl, a.floor_nolibc, a.launcher))
    write_inputs(work)
    os.chdir(work)
    yesterday = int(time.time()) - 86400

    one = [tx, "D1", "F1", "PYESTERDAY"]
    one_dyn = [dyn, "D1", "F1", "PYESTERDAY"]
    v_form = [tx, "D1", "F1", "VYESTERDAY"]
    # The V form writes into a session (else it says that none keeps the
    # variable): an empty one, and one of 20 variables.
    empty_session = session_file(os.path.join(work, "EMPTY.SES"), [])
    full_session = session_file(os.path.join(work, "TWENTY.SES"),
                                [f"VAR{k:02d}=2006-04-29T12:34:56" for k in range(1, 21)])
    v_env, v20_env = {"TEMPORAX_DOSMEM": empty_session}, {"TEMPORAX_DOSMEM": full_session}
    dadd = ["dateutils.dadd", "today", "-1d"]
    gdate = ["date", "-d", "yesterday", "+SET YESTERDAY=%F"]
    bbox = ["busybox", "date", "-d", f"@{yesterday}", "+SET_YESTERDAY=%F"]
    print("timing one run (the posix_spawn launcher, one CPU) ...", file=sys.stderr)
    which = shutil.which
    launched = [({}, [floor_nolibc]), ({}, [floor_musl]), ({}, [floor]), ({}, one), (v_env, v_form),
                (v20_env, v_form), ({}, one_dyn), ({}, [which(dadd[0])] + dadd[1:]), ({}, [which("date")] + gdate[1:]),
                ({}, [which("busybox")] + bbox[1:])]
    (t_nolibc, t_musl, t_floor, t_one, t_v, t_v20, t_dyn, t_dadd, t_date,
     t_bbox) = launcher_times(launcher, work, launched, a.runs * 10)
    print("counting instructions (callgrind) ...", file=sys.stderr)
    i_floor, i_musl, i_one, i_dyn, i_dadd, i_date = (
        callgrind(x, work) for x in ([floor], [floor_musl], one, one_dyn, dadd, gdate))
    print("peak memory ...", file=sys.stderr)
    m_nolibc, m_musl, m_floor, m_one, m_dyn, m_dadd, m_date = (
        peak_kb(x, work) for x in ([floor_nolibc], [floor_musl], [floor], one, one_dyn, dadd, gdate))
    m_v, m_v20 = peak_kb(v_form, work, env=v_env), peak_kb(v_form, work, env=v20_env)
    r_floor, r_one = (maxrss_kb(x, work) for x in ([floor], one))
    print("200 session writes (callgrind) ...", file=sys.stderr)
    w_ir, w_byte, w_problems = callgrind_gate.session_writes("valgrind", tx, work, callgrind_gate.ENV)
    if w_problems:
        sys.exit("; ".join(w_problems))

    print("timing a million lines ...", file=sys.stderr)
    t_back, t_fwd, t_datef = hyperfine(
        [f"{tx} {START} @D1P.CMD", f"{tx} {START_FORWARD} @DM1P.CMD", "date -f DATES.TXT +%F"],
        max(3, a.runs // 5), shell=True, warmup=1)
    i_full = callgrind([tx, START, "@D1P100K.CMD"], work)
    i_empty = callgrind([tx, START, "@EMPTY.CMD"], work)
    per_line = (i_full - i_empty) / CALLGRIND_LINES
    t_at_stdin, t_at_file = hyperfine([f"{tx} @ < TP.CMD", f"{tx} @TP.CMD"], max(5, a.runs // 2), shell=True,
                                      warmup=1)
    t_tp, t_dconv, t_tdp, t_dadd_file = hyperfine(
        [f"{tx} @TP.CMD", "dateutils.dconv -i %FT%T -f %FT%T < DATES.TXT", f"{tx} @TD1P.CMD",
         "dateutils.dadd -1d < DATES.TXT"], max(5, a.runs // 2), shell=True, warmup=1)

    wine = wine_figures(a.exe, work, launcher, max(10, a.runs // 2))

    print("calendar round trips (Google Benchmark) ...", file=sys.stderr)
    # The median of nine repetitions of each: one repetition moves by a tenth
    # with the load of a shared machine.
    gb = subprocess.run([a.calendar_bench, "--benchmark_filter=RoundTrip", "--benchmark_format=json",
                         "--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true"],
                        capture_output=True, text=True, check=True)
    ns = {b["run_name"]: b["real_time"] for b in json.loads(gb.stdout)["benchmarks"]
          if b.get("aggregate_name") == "median"}
    rt_ours, rt_ns, rt_glibc = ns["BM_RoundTripYMDToMJD"], ns["BM_RoundTripNeriSchneider"], ns["BM_RoundTripGlibc"]

    print("TEMPORAX.COM in DOSBox at cycles=fixed 3000 ...", file=sys.stderr)
    dos = json.loads(subprocess.run([sys.executable, os.path.join(a.source, "bench", "dosbox_bench.py"),
                                     "--dosbox", a.dosbox, "--com", a.com], capture_output=True, text=True,
                                    check=True).stdout)
    com = os.path.getsize(a.com)

    print()
    print("| what | goal | measured | |")
    print("|---|---|---|---|")
    def x(t):
        return f"{t / t_nolibc:.2f}x"

    floors = (f"floors: no C library {t_nolibc * 1e6:.0f} us, static musl C {x(t_musl)}, static glibc C "
              f"{x(t_floor)}")
    print(row("one run of `temporax D1 F1 PYESTERDAY` (`P`, the static musl build) / the no-C-library floor",
              "<= 1.25x", f"{x(t_one)} ({t_one * 1e6:.0f} us); {floors}; glibc twin {x(t_dyn)}, dadd {x(t_dadd)}, "
              f"GNU date {x(t_date)}, busybox {x(t_bbox)}", t_one / t_nolibc <= 1.25))
    print(row("one run of `temporax D1 F1 VYESTERDAY` (`V`, an empty session) / the same floor", "<= 1.25x",
              f"{x(t_v)} ({t_v * 1e6:.0f} us)", t_v / t_nolibc <= 1.25))
    print(row("the same `V` run with a session of 20 variables / the same floor", "<= 1.40x",
              f"{x(t_v20)} ({t_v20 * 1e6:.0f} us)", t_v20 / t_nolibc <= 1.40))
    peak = max(m_one, m_v, m_v20)
    print(row("peak memory (VmHWM at exit) of the `P`, `V` and 20-variable `V` runs", "<= 160 kB each",
              f"{m_one} / {m_v} / {m_v20} kB; floors: no C library {m_nolibc} kB, musl C {m_musl} kB, glibc C "
              f"{m_floor} kB; glibc twin {m_dyn} kB, dadd {m_dadd} kB, GNU date {m_date} kB; ru_maxrss of `P` "
              f"{r_one} kB", peak <= 160))
    linked = static_elf(tx)
    print(row("the default build links statically (as `-DTEMPORAX_STATIC=ON`)", "yes",
              "yes" if linked else "no: it names a program interpreter", linked))
    # The goal as it was set, against the static glibc C program (the floor
    # of its day); the musl C program's, whose start-up is a few hundred
    # instructions, beside it.
    print(row("user-space instructions of the `P` run / the static glibc C floor (callgrind)", "<= 1.25x",
              f"{i_one / i_floor:.2f}x ({i_one} / {i_floor}); musl C floor {i_musl} ({i_one / i_musl:.1f}x), "
              f"glibc twin {i_dyn}, dadd {i_dadd}, GNU date {i_date}", i_one / i_floor <= 1.25))
    print(row("200 distinct `V` writes in one run, session capacity 32768, instructions", "<= 4 M",
              f"{w_ir / 1e6:.2f} M", w_ir <= 4e6))
    print(row("the same, instructions a byte of the block a write scans", "<= 3",
              f"{w_byte:.2f}", w_byte <= 3))
    print(row("`@` reading a regular file on standard input / `@FILE`, 1,000,000 lines `T<iso> P`",
              ">= 0.9x as fast", f"{t_at_file / t_at_stdin:.2f}x ({t_at_stdin * 1e3:.0f} ms against "
              f"{t_at_file * 1e3:.0f} ms)", t_at_file / t_at_stdin >= 0.9))
    print(row("1,000,000 lines `T<iso> P` / `dateutils.dconv -i %FT%T -f %FT%T` on the same dates", ">= 3.0x faster",
              f"{t_dconv / t_tp:.2f}x ({LINES / t_tp / 1e6:.1f} M/s against {LINES / t_dconv / 1e6:.1f} M/s)",
              t_dconv / t_tp >= 3.0))
    lines_back, lines_fwd = LINES / t_back, LINES / t_fwd
    print(row("1,000,000 lines `D1 P` / `D-1 P`, lines a second", ">= 20 M/s",
              f"{lines_back / 1e6:.1f} / {lines_fwd / 1e6:.1f} M/s; GNU date -f {LINES / t_datef / 1e6:.2f} M/s",
              min(lines_back, lines_fwd) >= 20e6))
    print(row("lines `D1 P`, instructions a line (callgrind)", "<= 800", f"{per_line:.0f}", per_line <= 800))
    print(row("1,000,000 lines `T<iso> D1 P` / `dateutils.dadd -1d` on the same dates", ">= 2x faster",
              f"{t_dadd_file / t_tdp:.2f}x ({LINES / t_tdp / 1e6:.1f} M/s against {LINES / t_dadd_file / 1e6:.1f} M/s)",
              t_dadd_file / t_tdp >= 2))
    print(row("calendar round trip (chained, every side out of line) / Neri-Schneider", "<= 2.5x",
              f"{rt_ours / rt_ns:.2f}x ({rt_ours:.1f} ns / {rt_ns:.1f} ns)", rt_ours / rt_ns <= 2.5))
    print(row("glibc gmtime_r + timegm / calendar round trip", ">= 3x",
              f"{rt_glibc / rt_ours:.2f}x ({rt_glibc:.1f} ns / {rt_ours:.1f} ns)", rt_glibc / rt_ours >= 3))
    print(row("`TEMPORAX.COM` size", "<= 24 KiB", f"{com} bytes ({com / 1024:.1f} KiB)", com <= 24 * 1024))
    if "skipped" in wine:
        print(f"| `temporax.exe F1 PYESTERDAY` under Wine / a trivial mingw program | <= 1.01x | {wine['skipped']} | - |")
    else:
        print(row("`temporax.exe D1 F1 PYESTERDAY` under Wine / a trivial mingw program", "<= 1.01x",
                  f"{wine['exe'] / wine['floor']:.3f}x ({wine['exe'] * 1e3:.1f} ms / {wine['floor'] * 1e3:.1f} ms)",
                  wine["exe"] / wine["floor"] <= 1.01))
    if "skipped" in dos:
        print(f"| DOSBox at cycles=fixed 3000 | no slower than before | {dos['skipped']} | - |")
    else:
        print(row(f"DOSBox at cycles=fixed 3000: a command file of {dos['lines']:,} lines `D1 P`",
                  f"<= {DOS_FILE_S_BEFORE * 1.1:.1f} s", f"{dos['file_s']:.2f} s ({dos['lines_per_s']:.0f} lines/s)",
                  dos["file_s"] <= DOS_FILE_S_BEFORE * 1.1))
        print(row(f"DOSBox at cycles=fixed 3000: {dos['runs']} runs of the main job from a batch file",
                  f"<= {DOS_RUN_MS_BEFORE * 1.1:.1f} ms a run", f"{dos['ms_per_run']:.1f} ms a run "
                  f"({dos['runs_s']:.2f} s)", dos["ms_per_run"] <= DOS_RUN_MS_BEFORE * 1.1))


if __name__ == "__main__":
    main()
