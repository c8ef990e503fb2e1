#!/usr/bin/env python3
"""Runs every case generator (tests/e2e/gen_*.py with a main) into a scratch
folder and compares what it writes with the committed case files: a hand
edit of a generated file would be lost at its next regeneration, so the
change belongs in the generator. Fails, with a diff, where they differ."""

import difflib
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")


def main():
    generators = sorted(p for p in glob.glob(os.path.join(HERE, "gen_*.py"))
                        if "__main__" in open(p, encoding="utf-8").read())
    problems = 0
    written = 0
    with tempfile.TemporaryDirectory(prefix="temporax-gen-") as scratch:
        for gen in generators:
            out = os.path.join(scratch, os.path.basename(gen))
            os.makedirs(out)
            proc = subprocess.run([sys.executable, gen, out], cwd=scratch, capture_output=True, text=True)
            if proc.returncode != 0:
                problems += 1
                print(f"FAIL {os.path.basename(gen)} ended with {proc.returncode}:\n{proc.stderr}")
                continue
            files = sorted(os.listdir(out))
            if not files:
                problems += 1
                print(f"FAIL {os.path.basename(gen)} wrote nothing into the folder it was given")
            for name in files:
                written += 1
                fresh = open(os.path.join(out, name), encoding="utf-8").read()
                committed_path = os.path.join(CASES, name)
                committed = open(committed_path, encoding="utf-8").read() if os.path.exists(committed_path) else ""
                if fresh != committed:
                    problems += 1
                    print(f"FAIL tests/e2e/cases/{name} is not what {os.path.basename(gen)} writes:")
                    sys.stdout.writelines(difflib.unified_diff(
                        committed.splitlines(True), fresh.splitlines(True),
                        f"committed/{name}", f"generated/{name}", n=2))
    print(f"{len(generators)} generators wrote {written} case files; {problems} problems")
    return 1 if problems or not generators else 0


if __name__ == "__main__":
    sys.exit(main())
