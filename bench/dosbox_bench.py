#!/usr/bin/env python3
"""TEMPORAX.COM on a slow PC: DOSBox at cycles=fixed 3000 (some 3 million
instructions a second, a 286 or a slow 386) runs a command file of 10,000 lines
and, in a second launch, the main job 100 times from a batch file. Each launch
is timed from outside and an empty launch's time is taken off; DOSBox keeps its
fixed pace on any host that is not overloaded, so the difference is the
emulated PC's time. Prints one JSON object; bench/bench.py shows it."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dosbox"))
from run_dosbox import dosbox_conf  # noqa: E402

LINES = 10_000
RUNS = 100
CYCLES = 3000


def launch(dosbox, work, batch):
    """Seconds of one DOSBox launch that runs the batch file."""
    done = os.path.join(work, "DONE")
    if os.path.exists(done):
        os.remove(done)
    conf = os.path.join(work, "bench.conf")
    with open(conf, "w") as f:
        f.write(dosbox_conf(work, f"call \\{batch}\necho done>\\DONE\n", cycles=f"fixed {CYCLES}"))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    started = time.monotonic()
    subprocess.run(["timeout", "-k", "5", "600", dosbox, "-conf", conf], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=work, check=False)
    took = time.monotonic() - started
    if not os.path.exists(done):
        sys.exit(f"DOSBox did not finish {batch}")
    return took


def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dosbox", default="dosbox")
    ap.add_argument("--com", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    if shutil.which(a.dosbox) is None:
        print(json.dumps({"skipped": f"{a.dosbox} is not installed"}))
        return 0
    work = tempfile.mkdtemp(prefix="temporax-dosbench-")
    try:
        shutil.copy(a.com, os.path.join(work, "TEMPORAX.COM"))
        with open(os.path.join(work, "L10K.CMD"), "wb") as f:
            f.write(b"D1 P\r\n" * LINES)
        batches = {
            "EMPTY.BAT": [b"@echo off"],
            "FILE.BAT": [b"@echo off", b"TEMPORAX T9999-12-31T12:00:00 @L10K.CMD > OUT.TXT"],
            "RUNS.BAT": [b"@echo off"] + [b"TEMPORAX D1 F1 PYESTERDAY > Y.BAT"] * RUNS,
        }
        for name, lines in batches.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"\r\n".join(lines) + b"\r\n")
        times = {name: [] for name in batches}
        for _ in range(a.rounds):
            for name in batches:
                times[name].append(launch(a.dosbox, work, name))
        out = open(os.path.join(work, "OUT.TXT"), "rb").read().split(b"\r\n")
        if len(out) != LINES + 1 or out[LINES - 1] != b"SET =9972-08-14T12:00:00":
            sys.exit(f"the command file's output is wrong: {len(out) - 1} lines, last {out[-2:]!r}")
        if not open(os.path.join(work, "Y.BAT"), "rb").read().startswith(b"SET YESTERDAY="):
            sys.exit("the main job's output is wrong")
        empty = median(times["EMPTY.BAT"])
        file_s = median(times["FILE.BAT"]) - empty
        runs_s = median(times["RUNS.BAT"]) - empty
        print(json.dumps({"cycles": CYCLES, "lines": LINES, "runs": RUNS, "empty_s": empty, "file_s": file_s,
                          "lines_per_s": LINES / file_s, "runs_s": runs_s, "ms_per_run": runs_s * 1000 / RUNS,
                          "com_bytes": os.path.getsize(a.com)}))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
