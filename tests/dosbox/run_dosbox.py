#!/usr/bin/env python3
"""Runs the shared end-to-end table against TEMPORAX.COM in DOSBox.

One headless DOSBox launch runs one generated batch file holding every case
that applies to DOSBox (dos_table.py tells how each case runs and is
checked). DOSBox's own part: Now is fixed by TXTOOL N, a resident hook
installed by the first call, which also records the stamps the program
passes to be set (TXTOOL S); DOSBox itself ignores the set.

Cases marked `dos = "reason"` or `dosbox = "reason"` are skipped and listed.
A case that uses what only the host has (argv without words, a host session
file, names DOS cannot hold) and carries no such mark is an error of the
table, not a skip.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases as table  # noqa: E402
import dos_table  # noqa: E402
from may_skip import skip  # noqa: E402



class DosBox:
    """What differs on DOSBox: Now is fixed by TXTOOL N's resident hook, which
    also records the stamps the program passes to be set (TXTOOL S)."""

    mark = "dosbox"
    unsupported = {
        "session": "exists only on the host",
        "sessionout": "exists only on the host",
        "stdinclosed": "a DOS run always has standard input",
        "stdinfrom": "DOS redirects no folder to standard input",
        "enter": "DOSBox gets keys typed ahead (keys), not pressed at the prompt",
    }
    records = [b"\\TXTOOL.COM S STAMPS"]
    max_line = 1 << 16
    unsafe = b""
    exit_record = b"\\TXTOOL.COM E EXIT"

    def clock_lines(self, case):
        return [b"\\TXTOOL.COM N " + dos_table.now_args(case)]

    def redirections(self, case):
        return b"<IN", b">OUT"

    def prepare(self, case, folder):
        return dos_table.prepare_case(case, folder, self)


# --- The run ----------------------------------------------------------------


def dosbox_conf(work, autoexec, cycles="max"):
    """A headless DOSBox configuration that mounts the work folder as C: and
    runs the autoexec lines there; the benchmark shares it at its own pace."""
    return f"""\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=auto
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
xms=true
ems=true
umb=true
keyboardlayout=none
[autoexec]
mount c "{work}"
c:
{autoexec}exit
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dosbox", default="dosbox")
    ap.add_argument("--com", required=True, help="TEMPORAX.COM")
    ap.add_argument("--tool", required=True, help="TXTOOL.COM")
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    ap.add_argument("paths", nargs="+", help="case files or folders of case files")
    args = ap.parse_args()
    if shutil.which(args.dosbox) is None:
        return skip(f"{args.dosbox} is not installed (scripts/install-deps.sh installs it)")

    work = tempfile.mkdtemp(prefix="temporax-dosbox-")
    try:
        shutil.copy(args.com, os.path.join(work, "TEMPORAX.COM"))
        shutil.copy(args.tool, os.path.join(work, "TXTOOL.COM"))
        selection = dos_table.Selection(args.paths, DosBox(), work)
        runs = [(case, folder) for case, folder, _lines in selection.runs]
        errors = selection.errors
        batch = [b"@echo off", b"\\TXTOOL.COM D \\ENV0.BIN", b"\\TXTOOL.COM N " + dos_table.now_args(table.Case("", "", 0))]
        for _case, _folder, lines in selection.runs:
            batch += lines
        batch.append(b"echo done>\\DONE")
        with open(os.path.join(work, "RUN.BAT"), "wb") as f:
            f.write(b"\r\n".join(batch) + b"\r\n")
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(dosbox_conf(work, "call \\RUN.BAT\n"))

        # DOSBox shows host files' times in its own local time: the table's zone.
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work, TZ=table.DEFAULT_TZ)
        limit = 60 + 2 * len(runs)
        started = time.monotonic()
        with open(os.path.join(work, "dosbox.log"), "wb") as log:
            proc = subprocess.run(["timeout", "-k", "5", str(limit), args.dosbox, "-conf", conf],
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=env, cwd=work)
        took = time.monotonic() - started
        print(f"DOSBox ran {len(runs)} cases in {took:.1f} s")
        if not os.path.exists(os.path.join(work, "DONE")):
            tail = open(os.path.join(work, "dosbox.log"), "rb").read()[-2000:].decode("latin-1")
            print(f"DOSBox did not finish the batch file (exit {proc.returncode}); its log ends:\n{tail}")
            errors += 1

        code, args.keep = dos_table.conclude(runs, dos_table.check_case, "DOSBox", selection.skipped, errors, work, args.keep)
        return code
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
