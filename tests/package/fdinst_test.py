#!/usr/bin/env python3
"""Installs TEMPORAX.ZIP with FreeDOS's own package installer, FDINST, on the
FreeDOS boot floppy in QEMU, and runs the installed TEMPORAX.COM.

One boot, whose AUTOEXEC.BAT:

  - first offers FDINST two packages it must refuse, each with its own
    DOSDIR: the build's files zipped as a stream (every entry's sizes in a
    data descriptor after its data), and the build's zip under the name a
    FAT disk gives a long name (TEMPOR~1.ZIP), whose APPINFO\\TEMPOR~1.LSM
    is not there. They show that the installer here finds the faults a
    package can have;
  - then installs A:\\TEMPORAX.ZIP into A:\\FDOS, as FreeDOS users do;
  - then runs TEMPORAX from A:\\FDOS\\BIN through PATH: a date text, and
    Now a day back, from the PC clock that QEMU starts at a fixed moment.

The installed files are read back and compared with the zip's entries, but
for SOURCE\\, the sources, which FDINST leaves out.

    fdinst_test.py --zip build/TEMPORAX.ZIP [--qemu Q] [--image IMG] [--fdinst EXE]

The floppy and FDINST are test data beside the project
(../shared/freedos/freedos-boot-1440k.img and ../shared/freedos/fdinst/).
Without them, QEMU or mtools the test reports itself skipped (exit code
77); where CI=true it fails instead, since there every test must run.
"""

import argparse
import datetime
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "dosbox"))
import run_freedos  # noqa: E402
from run_freedos import mtools  # noqa: E402

SKIP = 77
# Now on the PC clock at boot, and the run's words with what they must write.
BOOT = datetime.datetime(2006, 4, 29, 12, 34, 56)
YESTERDAY = (BOOT - datetime.timedelta(days=1)).strftime("%Y-%m-%d")
RUNS = [(b"T1999-12-31 F1 PGIVEN", "SET GIVEN=1999-12-31\r\n"),
        (b"D1 F1 PYESTERDAY", f"SET YESTERDAY={YESTERDAY}\r\n")]


class Unseekable(io.RawIOBase):
    """A file that cannot tell or seek, as a pipe: zipfile then writes each
    entry's sizes in a descriptor after its data."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)

    def tell(self):
        raise OSError("unseekable")


def streamed_copy(path):
    """The zip's entries, written again as a stream."""
    out = Unseekable()
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for info in source.infolist():
            z.writestr(zipfile.ZipInfo(info.filename, info.date_time), source.read(info))
    return bytes(out.data)


def autoexec():
    lines = [b"@echo off", b"set TEMP=A:\\TEMP", b"set FDNPKG.CFG=A:\\FDNPKG16.CFG", b"md A:\\TEMP"]
    packages = [b"A:\\STREAM\\TEMPORAX.ZIP", b"A:\\LONG\\TEMPOR~1.ZIP", b"A:\\TEMPORAX.ZIP"]
    for n, package in enumerate(packages):
        dosdir = b"A:\\FDOS" if n == 2 else b"A:\\BAD%d" % n
        lines += [b"set DOSDIR=" + dosdir, b"md " + dosdir,
                  b"A:\\FDINST.EXE install %s >A:\\INST%d.TXT" % (package, n),
                  b"echo %%ERRORLEVEL%% >A:\\INST%d.EXT" % n]
    lines.append(b"set PATH=A:\\FDOS\\BIN")
    for n, (words, _want) in enumerate(RUNS):
        lines += [b"TEMPORAX >A:\\RUN%d.TXT %s" % (n, words), b"echo %%ERRORLEVEL%% >A:\\RUN%d.EXT" % n]
    lines += [b"echo done>A:\\DONE", b"A:\\QEXIT.COM"]
    return b"\r\n".join(lines) + b"\r\n"


def read_back(image, name):
    try:
        return mtools("mtype", "-i", image, "::" + name, capture=True).decode("latin-1")
    except RuntimeError:
        return None


def run(args, work):
    image = os.path.join(work, "A.IMG")
    shutil.copyfile(args.image, image)
    os.chmod(image, 0o644)
    files = {"AUTOEXEC.BAT": autoexec(), "QEXIT.COM": run_freedos.QEXIT,
             "STREAM/TEMPORAX.ZIP": streamed_copy(args.zip)}
    for name, data in files.items():
        path = os.path.join(work, "files", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(work, "files", "LONG"))
    shutil.copyfile(args.zip, os.path.join(work, "files", "LONG", "TEMPOR~1.ZIP"))
    mtools("mdel", "-i", image, "::AUTOEXEC.BAT")
    mtools("mcopy", "-i", image, os.path.join(work, "files", "AUTOEXEC.BAT"),
           os.path.join(work, "files", "QEXIT.COM"), args.fdinst,
           os.path.join(os.path.dirname(args.fdinst), "FDNPKG16.CFG"), "::")
    mtools("mcopy", "-s", "-i", image, os.path.join(work, "files", "STREAM"),
           os.path.join(work, "files", "LONG"), "::")
    mtools("mcopy", "-i", image, args.zip, "::TEMPORAX.ZIP")
    command = ["timeout", "-k", "5", "60", args.qemu, "-display", "none", "-nodefaults", "-vga", "std",
               "-m", "16", "-no-reboot", "-drive", f"file={image},format=raw,if=floppy,index=0", "-boot", "a",
               "-rtc", "base=" + BOOT.strftime("%Y-%m-%dT%H:%M:%S") + ",clock=vm",
               "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    if read_back(image, "DONE") is None:
        return ["the boot did not finish its AUTOEXEC.BAT"]

    problems = []
    for n, what in enumerate(["the streamed zip", "the zip named TEMPOR~1.ZIP"]):
        said, code = read_back(image, f"INST{n}.TXT") or "", (read_back(image, f"INST{n}.EXT") or "").strip()
        if " installed: " in said or code == "0":
            problems.append(f"FDINST took {what} (exit code {code}): {said.strip()!r}")
        elif n == 0 and "Invalid zip archive" not in said:
            problems.append(f"FDINST refused {what} for another reason: {said.strip()!r}")
        else:
            print(f"FDINST refuses {what}: {' '.join(said.split())}")
    said, code = read_back(image, "INST2.TXT") or "", (read_back(image, "INST2.EXT") or "").strip()
    # FDINST installs a package's program and documents; its SOURCE\ tree
    # is the repository's copy of the sources, which it leaves out (as
    # FDNPKG does unless asked for the sources).
    with zipfile.ZipFile(args.zip) as z:
        entries = {i.filename: z.read(i) for i in z.infolist() if not i.filename.startswith("SOURCE/")}
        if not any(i.filename.startswith("SOURCE/TEMPORAX/") for i in z.infolist()):
            problems.append("TEMPORAX.ZIP has no SOURCE/TEMPORAX/ folder")
    want = f"Package temporax installed: {len(entries)} files extracted, 0 errors."
    if code != "0" or want not in said:
        problems.append(f"FDINST did not install TEMPORAX.ZIP (exit code {code}): {said.strip()!r}")
        return problems
    print(said.strip().replace("\r\n", "\n"))
    for name, data in entries.items():
        try:
            got = mtools("mtype", "-i", image, "::FDOS/" + name, capture=True)
        except RuntimeError:
            got = None
        if got != data:
            problems.append(f"A:\\FDOS\\{name} is not the zip's {name}")
    try:
        mtools("mdir", "-i", image, "::FDOS/SOURCE", capture=True)
        problems.append("FDINST installed A:\\FDOS\\SOURCE, which it leaves out")
    except RuntimeError:
        pass
    for n, (words, want) in enumerate(RUNS):
        got, code = read_back(image, f"RUN{n}.TXT"), (read_back(image, f"RUN{n}.EXT") or "").strip()
        if got != want or code != "0":
            problems.append(f"TEMPORAX {words.decode()}: wrote {got!r}, exit code {code}; want {want!r}, 0")
        else:
            print(f"TEMPORAX {words.decode()}: {got.strip()}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zip", required=True, help="the build's TEMPORAX.ZIP")
    ap.add_argument("--qemu", default="qemu-system-i386")
    ap.add_argument("--image", help="the FreeDOS boot floppy (default: as the freedos test finds it)")
    ap.add_argument("--fdinst", help="FDINST.EXE (default: fdinst/FDINST.EXE beside the floppy)")
    args = ap.parse_args()
    args.image = args.image or os.environ.get(run_freedos.IMAGE_VARIABLE) or run_freedos.DEFAULT_IMAGE
    args.fdinst = args.fdinst or os.path.join(os.path.dirname(args.image), "fdinst", "FDINST.EXE")
    missing = [f"{what} at {path}" for what, path in [("the FreeDOS boot floppy", args.image),
                                                        ("FDINST", args.fdinst), ("TEMPORAX.ZIP", args.zip)]
               if not os.path.isfile(path)]
    missing += [f"{tool} (Debian's qemu-system-x86 and mtools)"
                for tool in (args.qemu, "mcopy", "mtype", "mdel") if shutil.which(tool) is None]
    if missing:
        if os.environ.get("CI") == "true":
            print("FAIL: cannot run, and under CI every test must: no " + "; no ".join(missing))
            return 1
        print("SKIPPED: no " + "; no ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory(prefix="temporax-fdinst-") as work:
        problems = run(args, work)
    for p in problems:
        print("FAIL " + p)
    print("fdinst: ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
