#!/usr/bin/env python3
"""Runs the shared end-to-end table against TEMPORAX.COM on the FreeDOS kernel
with its command interpreter FreeCOM, booted in QEMU from a copy of a FreeDOS
boot floppy.

The cases are cut into batches; each batch is one boot of its own copy of the
floppy, whose AUTOEXEC.BAT runs the batch's cases (dos_table.py tells how
each case runs and is checked) and ends QEMU through its debug-exit port
(QEXIT.COM, six bytes). The results are read back from the image with mtools.
Batches run side by side where the machine has the cores.

FreeDOS's own part:

  - Now is fixed by the DOS set-date and set-time services (FreeCOM's DATE
    and TIME) just before the program runs; FreeDOS sets the real-time clock
    with them. The clock then ticks: a case has most of a second before its
    Now moves on. The first case's Now is also the PC clock's start
    (-rtc base=...,clock=vm). The years DOS can set are 1980 to 2099.
  - File stamps are real: `stamps` are set in the FAT directory before the
    boot (mcopy -m in UTC, so that the packed DOS fields are the texts of
    the table) and `stampsout` are read from the directory entries
    afterwards, as DIR shows them.
    `dirshows` gives the line DIR shows for a file afterwards.
  - `readonly` files carry the read-only attribute.
  - `stdoutto` sends standard output to a file on drive B:, a small floppy
    that is full, or, as "CON", to the console.
  - `driveb` "write-protected" makes that full floppy write-protected, and
    "empty" leaves drive B: without a disk; such a case boots alone.
  - `enter` and `interrupt` cases boot alone, with the keyboard as standard
    input: once the console shows the text, QEMU's monitor types Enter or
    Ctrl-C. The kernel echoes a break as "^C" and a new line, which the
    console text of an `interrupt` case is then expected to end with.

The image is the one --image names (CMake passes its TEMPORAX_FREEDOS_IMAGE),
else the path in the environment variable TEMPORAX_FREEDOS_IMAGE, else
../shared/freedos/freedos-boot-1440k.img beside the project. Without it, or
without QEMU or mtools, the run reports itself skipped (exit code 77) with
the reason; under CI it fails with it.
"""

import argparse
import calendar
import concurrent.futures
import copy
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases as table  # noqa: E402
import dos_table  # noqa: E402
from deadlines import Deadlines  # noqa: E402
from may_skip import skip  # noqa: E402

IMAGE_VARIABLE = "TEMPORAX_FREEDOS_IMAGE"
PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_IMAGE = os.path.join(PROJECT, "..", "shared", "freedos", "freedos-boot-1440k.img")
# mov al,0; out 0F4h,al; int 20h: QEMU's isa-debug-exit ends QEMU.
QEXIT = bytes([0xB0, 0x00, 0xE6, 0xF4, 0xCD, 0x20])
# A batch's folders sit in the floppy's root, which holds 224 entries, beside
# the boot files; the floppy's 1.3 MB hold this many cases with room to spare.
BATCH_CASES = 150
BATCH_BYTES = 900 * 1024
# FreeCOM is reported to keep the redirection of a long batch line in the
# command tail; a program line longer than this goes through TXTOOL X, which
# reads the tail from a file, so that no case depends on it.
MAX_LINE = 90
FULL_DISK_KB = 720
# A boot's time limit: 60 s and 3 s a case at least, more once a boot has
# been slow (a loaded machine), at most 15 minutes.
DEADLINES = Deadlines(floor=60, per_item=3, ceiling=900)
MTOOLS_ENV = dict(os.environ, TZ="UTC", MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1")


def mtools(*argv, capture=False):
    proc = subprocess.run(list(argv), env=MTOOLS_ENV, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)}: {proc.stdout.decode('latin-1').strip()}")
    return proc.stdout if capture else None


def stamp_time(text):
    """A table stamp text as the file time whose UTC fields are its fields."""
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def keyboard(case):
    """The text to wait for and the key to type, or None."""
    if case.get("enter") is not None:
        return table.latin1(case.get("enter")), "ret"
    if case.get("interrupt") is not None:
        return table.latin1(case.get("interrupt")), "ctrl-c"
    return None


class FreeDos:
    """What differs on FreeDOS, for dos_table: the clock set through DATE and
    TIME, the error level through %ERRORLEVEL%, the keyboard and the full
    drive B: as the case asks, and the stamps put in place beforehand."""

    mark = "freedos"
    unsupported = {
        "session": "exists only on the host",
        "sessionout": "exists only on the host",
        "stdinclosed": "a DOS run always has standard input",
        "stdinfrom": "DOS redirects no folder to standard input",
        "dosver": "the FreeDOS kernel reports its own DOS version",
        "stampset": "the stamps passed are seen only by DOSBox's hook; FreeDOS checks stampsout",
    }
    records = []
    max_line = MAX_LINE
    # FreeCOM quotes with these, so a redirection after one stays in the tail.
    unsafe = b"'\""
    # The kernel hands a child's exit code out once, and FreeCOM has taken it.
    exit_record = b"echo %ERRORLEVEL%>EXIT"

    def clock_lines(self, case):
        now = dos_table.case_now(case)
        if not 1980 <= now.year <= 2099:
            raise dos_table.TableError(f"Now {now} is outside the years 1980 to 2099 that DOS's clock can be set to")
        # The time last: setting the date writes the clock back and loses
        # the fraction of the second. Noon first, so that the clock the case
        # before left cannot pass midnight and move the date on meanwhile.
        # A tenth past the second: the kernel keeps the time as timer ticks
        # (18.2 a second), cut down, so a time set at .00 may read back as
        # .97 of the second before until the next tick, which a program
        # started at once then sees (a run read 20:39:49 after 20:39:50.00).
        return [b"time 12:00:00.00",
                b"date %02d-%02d-%04d" % (now.month, now.day, now.year),
                b"time %02d:%02d:%02d.10" % (now.hour, now.minute, now.second)]

    def redirections(self, case):
        stdin = b"" if keyboard(case) else b"<IN"
        stdoutto = case.get("stdoutto")
        stdout = b">OUT" if stdoutto is None else b">CON" if stdoutto == "CON" else b">B:\\OUT"
        return stdin, stdout

    def prepare(self, case, folder):
        lines = dos_table.prepare_case(case, folder, self)
        for n, name in enumerate(case.get("dirshows") or {}):
            lines.append(b"dir %s >DIR%d" % (table.latin1(name), n))
        for name, text in (case.get("stamps") or {}).items():
            path = os.path.join(folder, *dos_table.dos_path_parts(name))
            os.utime(path, (stamp_time(text),) * 2)
        return lines


class Fat12:
    """The directory entries of a FAT12 floppy image, read straight from its
    sectors: the packed stamps as DIR shows them, with no calendar of a
    tool's in between."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        self.bps = int.from_bytes(d[11:13], "little")
        self.spc = d[13]
        reserved = int.from_bytes(d[14:16], "little")
        fats = d[16]
        self.root_entries = int.from_bytes(d[17:19], "little")
        per_fat = int.from_bytes(d[22:24], "little")
        self.fat = reserved * self.bps
        self.root = (reserved + fats * per_fat) * self.bps
        self.first_data = self.root + self.root_entries * 32

    def _next(self, cluster):
        at = self.fat + cluster * 3 // 2
        pair = int.from_bytes(self.data[at : at + 2], "little")
        return pair >> 4 if cluster & 1 else pair & 0xFFF

    def _entries(self, cluster):
        if cluster is None:
            raw = self.data[self.root : self.first_data]
        else:
            raw = b""
            size = self.spc * self.bps
            while 2 <= cluster < 0xFF8:
                at = self.first_data + (cluster - 2) * size
                raw += self.data[at : at + size]
                cluster = self._next(cluster)
        for k in range(0, len(raw), 32):
            e = raw[k : k + 32]
            if e[0] == 0:
                break
            if e[0] == 0xE5 or e[11] == 0x0F:
                continue
            base, ext = e[0:8].decode("latin-1").rstrip(), e[8:11].decode("latin-1").rstrip()
            yield (base + "." + ext if ext else base), e

    def stamp(self, parts):
        """The (date, time) words of the file at the path `parts`, or None."""
        cluster = None
        for n, part in enumerate(parts):
            found = dict(self._entries(cluster)).get(part)
            if found is None:
                return None
            if n == len(parts) - 1:
                return int.from_bytes(found[24:26], "little"), int.from_bytes(found[22:24], "little")
            cluster = int.from_bytes(found[26:28], "little")
        return None


def check(case, folder, image):
    if case.get("interrupt") is not None:
        # The kernel itself echoes the break it was given: "^C" and a new line.
        case = copy.copy(case)
        case.values = dict(case.values, con=case.get("con", "") + "^C\n")
    problems = dos_table.check_case(case, folder)
    for n, (name, want) in enumerate((case.get("dirshows") or {}).items()):
        # DIR's line for the file begins with its name and extension in
        # columns of 8 and 3.
        base, _dot, ext = name.rpartition(".") if "." in name else (name, "", "")
        start = "%-8s %-3s" % (base, ext)
        path = os.path.join(folder, "DIR%d" % n)
        listing = open(path, "rb").read().decode("latin-1") if os.path.exists(path) else ""
        got = [line.rstrip() for line in listing.split("\r\n") if line.startswith(start)]
        if got != [want]:
            problems.append(f"DIR {name}: got {got}, want [{want!r}]")
    for name, want in (case.get("stampsout") or {}).items():
        got = image.stamp([os.path.basename(folder)] + dos_table.dos_path_parts(name))
        got = dos_table.fat_stamp_text(*got) if got else None
        if got != want:
            problems.append(f"stamp of {name}: got {got}, want {want}")
    return problems


def batches(runs):
    """The batches: a case typed at, or with a drive B: of its own, alone;
    the others in order up to the floppy's room."""
    out = []
    current = []
    size = 0
    for run in runs:
        case, folder, _lines = run
        # Keys typed ahead boot alone too: FreeDOS keeps what a read of the
        # console left of a line (the LF after the pause's CR) for the next
        # program that reads it.
        if keyboard(case) or case.get("keys") is not None or case.get("driveb") is not None:
            out.append([run])
            continue
        need = 8 * 1024 + sum(len(table.latin1(c)) + 512 for c in (case.get("files") or {}).values())
        if current and (len(current) == BATCH_CASES or size + need > BATCH_BYTES):
            out.append(current)
            current, size = [], 0
        current.append(run)
        size += need
    if current:
        out.append(current)
    return out


def full_disk(path):
    """A small floppy with no free cluster left."""
    mtools("mformat", "-i", path, "-C", "-f", str(FULL_DISK_KB), "::")
    listing = mtools("mdir", "-i", path, "::", capture=True).decode("latin-1")
    free = int(listing.strip().splitlines()[-1].split("bytes free")[0].replace(" ", "").replace(",", ""))
    filler = path + ".fill"
    with open(filler, "wb") as f:
        f.write(b"\xf6" * free)
    mtools("mcopy", "-i", path, filler, "::FILL.DAT")
    os.remove(filler)


class Monitor:
    """QEMU's human monitor on a Unix socket: the text screen and the keys."""

    def __init__(self, path, deadline):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.sock.settimeout(10)
        self._until(b"(qemu) ")

    def _until(self, marker):
        data = b""
        while not data.endswith(marker):
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("QEMU's monitor closed")
            data += chunk
        return data

    def command(self, text):
        self.sock.sendall(text.encode() + b"\n")
        return self._until(b"(qemu) ")

    def screen(self, dump):
        self.command(f'pmemsave 0xb8000 4000 "{dump}"')
        with open(dump, "rb") as f:
            return bytes(f.read()[0::2])

    def close(self):
        self.sock.close()


# The memory a child of `!` finds, before the first batch's cases: TXTOOL M
# writes the largest free block, and its own block. The same shell run by
# TXTOOL X, a small .COM that holds just TXTOOL's block, is the reference:
# each passes its child a copy of the same environment, so what TEMPORAX.COM
# holds while its child runs is the difference of the two free blocks and
# TXTOOL's own block. It keeps only what its return needs: at most HELD_GOAL
# bytes at the top level of a run.
MEMORY_LINES = [b"SET TXMEM=\\TXTOOL.COM M \\MEMT.TXT", b"\\TEMPORAX.COM !TXMEM",
                b"\\TXTOOL.COM X \\MEMTAIL.TXT %COMSPEC%", b"SET TXMEM="]
MEMORY_TAIL = b" /C \\TXTOOL.COM M \\MEMX.TXT"
HELD_GOAL = 32 * 1024
MEMORY = {}


def memory_figures():
    """The figures of the first batch's last boot, and a problem or None."""
    if not MEMORY:
        return None, "the first batch did not finish: no memory figures"
    got = MEMORY[max(MEMORY)]
    try:
        (free_t, _), (free_x, tool) = ([int(v) * 16 for v in got[n]] for n in ("MEMT.TXT", "MEMX.TXT"))
    except ValueError:
        return None, f"TXTOOL M wrote {got!r}"
    held = free_x - free_t + tool
    text = (f"a child of TEMPORAX.COM's ! finds {free_t:,} bytes free, a child of TXTOOL X {free_x:,} (TXTOOL "
            f"holds {tool:,}): TEMPORAX.COM holds {held:,} bytes while its child runs")
    if held > HELD_GOAL:
        return text, f"TEMPORAX.COM holds {held:,} bytes while its child runs, more than {HELD_GOAL:,}"
    return text, None


def run_batch(number, batch, args, work, attempt=1):
    """Boots one batch and copies its folders back; returns (its image,
    seconds, error or None). A second attempt boots a fresh copy."""
    here = os.path.join(work, "B%02d" % number + ("" if attempt == 1 else "-%d" % attempt))
    os.makedirs(here)
    image = os.path.join(here, "A.IMG")
    shutil.copyfile(args.image, image)
    os.chmod(image, 0o644)
    full = os.path.join(here, "B.IMG")
    full_disk(full)
    # QEMU's floppy controller reports a read-only image as write-protected.
    drive_b = {None: f"file={full},format=raw,", "write-protected": f"file={full},format=raw,readonly=on,",
               "empty": ""}[batch[0][0].get("driveb")]
    lines = [b"@echo off"]
    if number == 1:
        lines += MEMORY_LINES
        with open(os.path.join(here, "MEMTAIL.TXT"), "wb") as f:
            f.write(MEMORY_TAIL)
    lines += [b"\\TXTOOL.COM D \\ENV0.BIN"]
    for _case, _folder, case_lines in batch:
        lines += case_lines
    lines += [b"cd \\", b"echo done>\\DONE", b"\\QEXIT.COM"]
    autoexec = os.path.join(here, "AUTOEXEC.BAT")
    with open(autoexec, "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    qexit = os.path.join(here, "QEXIT.COM")
    with open(qexit, "wb") as f:
        f.write(QEXIT)
    mtools("mdel", "-i", image, "::AUTOEXEC.BAT")
    mtools("mcopy", "-i", image, autoexec, qexit, args.com, args.tool, "::")
    if number == 1:
        mtools("mcopy", "-i", image, os.path.join(here, "MEMTAIL.TXT"), "::")
    folders = [folder for _case, folder, _lines in batch]
    mtools("mcopy", "-s", "-m", "-i", image, *folders, "::")
    for case, folder, _lines in batch:
        for name in case.get("readonly") or []:
            mtools("mattrib", "-i", image, "+r", "::/" + os.path.basename(folder) + "/" + name.replace("\\", "/"))

    first = dos_table.case_now(batch[0][0])
    typed = keyboard(batch[0][0])
    monitor_path = os.path.join(here, "monitor")
    command = [args.qemu, "-display", "none", "-nodefaults", "-vga", "std", "-m", "16", "-no-reboot",
               "-drive", f"file={image},format=raw,if=floppy,index=0",
               "-drive", f"{drive_b}if=floppy,index=1", "-boot", "a",
               "-rtc", "base=" + first.strftime("%Y-%m-%dT%H:%M:%S") + ",clock=vm",
               "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
    if typed:
        command += ["-monitor", f"unix:{monitor_path},server,nowait"]
    limit = DEADLINES.limit(len(batch))
    if attempt > 1:
        # The first boot may have met the limit on a machine that has just
        # slowed down: the second has twice the room.
        limit = min(DEADLINES.ceiling, 2 * limit)
    started = time.monotonic()
    with open(os.path.join(here, "qemu.log"), "wb") as log:
        proc = subprocess.Popen(["timeout", "-k", "5", str(limit)] + command, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
        error = None
        if typed:
            error = type_key(monitor_path, typed, os.path.join(here, "SCREEN.MEM"), started + limit)
        proc.wait()
    took = time.monotonic() - started
    # QEMU's own exit status tells nothing (QEXIT's 0 leaves it with 1): the
    # batch finished when it wrote DONE.
    done = mtools("mdir", "-b", "-i", image, "::", capture=True).decode("latin-1")
    if "::/DONE" not in done.upper().split():
        if proc.returncode == 124:
            error = (error + "; " if error else "") + f"the boot did not finish within its {limit} s"
        return image, took, error or f"batch {number} did not finish (QEMU exit {proc.returncode})"
    if number == 1:
        MEMORY[attempt] = {name: mtools("mtype", "-i", image, "::/" + name, capture=True).decode("latin-1").split()
                           for name in ("MEMT.TXT", "MEMX.TXT")}
    # Only a boot that finished tells how fast this machine runs now.
    DEADLINES.seen(took, len(batch))
    for folder in folders:
        shutil.rmtree(folder)
    mtools("mcopy", "-s", "-m", "-n", "-i", image, *("::/" + os.path.basename(f) for f in folders), work)
    return image, took, error


def type_key(monitor_path, typed, dump, deadline):
    """Waits until the console shows the text, then types the key."""
    text, key = typed
    try:
        monitor = Monitor(monitor_path, deadline)
        try:
            while time.monotonic() < deadline:
                if text in monitor.screen(dump):
                    monitor.command(f"sendkey {key}")
                    return None
                time.sleep(0.1)
            return f"the console never showed {text!r}"
        finally:
            monitor.close()
    except (OSError, ConnectionError) as e:
        return f"QEMU's monitor: {e}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qemu", default="qemu-system-i386")
    ap.add_argument("--com", required=True, help="TEMPORAX.COM")
    ap.add_argument("--tool", required=True, help="TXTOOL.COM")
    ap.add_argument("--image", help=f"the FreeDOS boot floppy (default: ${IMAGE_VARIABLE}, else {DEFAULT_IMAGE})")
    ap.add_argument("--jobs", type=int, default=0, help="batches booted side by side (default: from the cores)")
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    ap.add_argument("paths", nargs="+", help="case files or folders of case files")
    args = ap.parse_args()
    args.image = args.image or os.environ.get(IMAGE_VARIABLE) or DEFAULT_IMAGE
    if not os.path.isfile(args.image):
        return skip(f"no FreeDOS boot floppy at {args.image} (set {IMAGE_VARIABLE} to its path, and configure again)")
    for tool in (args.qemu, "mcopy", "mformat", "mdir", "mdel", "mattrib"):
        if shutil.which(tool) is None:
            return skip(f"{tool} is not installed (scripts/install-deps.sh --test installs qemu-system-x86 and mtools)")
    # One QEMU keeps one core busy; the cores this process may use, at most four.
    jobs = args.jobs or max(1, min(4, len(os.sched_getaffinity(0))))

    work = tempfile.mkdtemp(prefix="temporax-freedos-")
    try:
        selection = dos_table.Selection(args.paths, FreeDos(), work)
        errors = selection.errors
        plan = batches(selection.runs)
        started = time.monotonic()
        boot_times = []
        images = {}
        again = []
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            # A boot that failed is booted once more, fresh, at once: on a
            # loaded machine QEMU may miss its limit or the console its text.
            # A batch that fails twice is an error, and every second boot is
            # told in the summary.
            # The full batches first, the boots of one case after them: the
            # last boots to end are then short ones, on a machine with few cores too.
            order = sorted(range(len(plan)), key=lambda n: -len(plan[n]))
            futures = {n: pool.submit(run_batch, n + 1, plan[n], args, work) for n in order}
            seconds = {}
            for n in order:
                image, took, error = futures[n].result()
                boot_times.append(took)
                pending = all(case.get("pending") for case, _folder, _lines in plan[n])
                if error and pending:
                    # A case that waits for its command may hang its own boot.
                    print(f"pending batch {n + 1}: {error}")
                elif error:
                    print(f"again batch {n + 1}: {error}; it boots once more")
                    again.append((n, error))
                    seconds[n] = pool.submit(run_batch, n + 1, plan[n], args, work, 2)
                for _case, folder, _lines in plan[n]:
                    images[folder] = image
            for n, first_error in again:
                image, took, error = seconds[n].result()
                boot_times.append(took)
                for _case, folder, _lines in plan[n]:
                    images[folder] = image
                if error:
                    errors += 1
                    print(f"ERROR batch {n + 1}: {error}, the second time (the first: {first_error})")
        took = time.monotonic() - started
        runs = [(case, folder) for case, folder, _lines in selection.runs]
        print(f"FreeDOS ran {len(runs)} cases in {len(plan)} boots, {jobs} at a time, in {took:.1f} s"
              f" (the longest boot {max(boot_times, default=0):.1f} s; limits grew to"
              f" {DEADLINES.limit(BATCH_CASES)} s for a full batch, {DEADLINES.limit(1)} s for one case)")
        if again:
            print(f"{len(again)} of {len(plan)} boots ran a second time after the first failed:"
                  f" batches {', '.join(str(n + 1) for n, _e in again)}")
        fat = {}

        def problems_of(case, folder):
            image = images[folder]
            if image not in fat:
                fat[image] = Fat12(image)
            return check(case, folder, fat[image])

        figures, problem = memory_figures()
        if figures:
            print(figures)
        if problem:
            print(f"ERROR memory: {problem}")
            errors += 1
        code, args.keep = dos_table.conclude(runs, problems_of, "FreeDOS", selection.skipped, errors, work, args.keep)
        return code
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
