#!/usr/bin/env python3
"""Runs the shared end-to-end table against temporax.exe under Wine, through
cmd.exe batch files.

One Wine prefix, made fresh in the given folder, serves the whole run; a
wineserver kept for the run spares each launch its start. The cases are
grouped by their Now and time zone (the fixed clock, TEMPORAX_NOW, and TZ
are set for a whole Wine launch), and each group is one generated batch file run by
cmd.exe, which for each case:

  - goes to the case's folder (its files, its standard input IN),
  - sets the case's variables, and TEMPORAX_DOSMEM when the case looks at
    the top-level environment (a Windows program cannot change its parent
    cmd.exe's environment, so the DOS memory is emulated as on Linux and
    the session file shows what the run left in it),
  - runs TEMPORAX (found on the PATH, as a user runs it) with standard
    input, output and error redirected to the case's files, or the case's
    own batch lines,
  - records the error level.

The host then compares them with the same expected texts as the other
runners: a line end "\\n" there is CR LF here; without a console the
console device is standard error.

A case marked `windows = "reason"` is skipped and listed; a case that uses
what Windows cannot do and carries no such mark is an error of the table.
Exit code 77 (a skip) when Wine or temporax.exe is missing; under CI a
failure that says so. A case with a full disk (`fulldisk`) gets a small
tmpfs of its own, mounted for the run (root only) and unmounted at its end;
where it cannot be mounted the case is skipped and told, under CI it fails.

A loaded machine slows Wine down: each launch's limit grows with the
slowest launch seen so far (deadlines.py), and what did not start (the
prefix, a case cmd.exe did not run, a Ctrl-C case whose prompt never
showed) runs once more, told in the summary; failing twice fails.
"""

import argparse
import concurrent.futures
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import cases as table  # noqa: E402
import session_file  # noqa: E402
from deadlines import Deadlines  # noqa: E402
from may_skip import required, skip  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "docs"))
import examples  # noqa: E402

WINE_CANDIDATES = ("/usr/lib/wine/wine64", "wine64")
# What only the host's runner does. A case with argv runs its words here, as
# on DOS; asuser needs no other user here, as a file's read-only attribute
# binds every user of Windows.
HOST_ONLY_KEYS = ("stdoutto", "stdinclosed", "stdinfrom", "owners")
# A Wine launch's time limit: 60 s and 5 s a case at least, more once a
# launch has been slow (a loaded machine), at most 15 minutes.
DEADLINES = Deadlines(floor=60, per_item=5, ceiling=900)

# cmd.exe's own characters: outside quotes each is passed when a caret
# precedes it.
CMD_SPECIAL = b"^&|<>()"


class TableError(Exception):
    pass


class NoFullDisk(Exception):
    """The full disk of a case could not be made here."""


# A case's full disk: its folder FULL, a file system of its own that the
# case's files and a filler take to the last byte. Wine reaches it through
# drive Z: as any folder; a write there fails as on a full drive.
FULL_DISK = "FULL"
FULL_DISK_SIZE = "64k"


class FullDisks:
    """The small tmpfs mounts of the cases with a full disk (mounting needs
    root, as the tests run in CI), each unmounted at the end of the run."""

    def __init__(self):
        self.mounted = []

    def make(self, folder, files):
        path = os.path.join(folder, FULL_DISK)
        os.makedirs(path)
        try:
            done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + FULL_DISK_SIZE, "tmpfs", path],
                                  capture_output=True, text=True, timeout=60)
        except OSError as e:
            raise NoFullDisk(f"mount: {e}")
        if done.returncode != 0:
            raise NoFullDisk(f"mount -t tmpfs: {done.stderr.strip() or done.returncode}")
        self.mounted.append(path)
        for name, content in files.items():
            with open(os.path.join(path, name), "wb") as f:
                f.write(table.latin1(content))
        # Then the rest of the room, page by page and then byte by byte, so
        # that not one byte more fits.
        fd = os.open(os.path.join(path, "FILLER"), os.O_WRONLY | os.O_CREAT | os.O_EXCL)
        try:
            for piece in (b"\0" * 4096, b"\0"):
                try:
                    while os.write(fd, piece) == len(piece):
                        pass
                except OSError:
                    pass
        finally:
            os.close(fd)

    def release(self):
        while self.mounted:
            FullDisks.unmount(self.mounted.pop())

    @staticmethod
    def unmount(path):
        # Lazily when a process Wine left behind still uses it: the mount
        # goes once that ends.
        if subprocess.run(["umount", path], stdin=subprocess.DEVNULL, capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", path], stdin=subprocess.DEVNULL)

    @staticmethod
    def release_left(folder):
        """Unmounts what a run that was killed left mounted in the folder."""
        try:
            with open("/proc/self/mounts", "rb") as f:
                points = [line.split(b" ")[1].decode("unicode_escape") for line in f]
        except OSError:
            return
        inside = [p for p in points if p.startswith(folder + os.sep)]
        for p in sorted(inside, reverse=True):
            FullDisks.unmount(p)


def find_wine():
    for c in WINE_CANDIDATES:
        path = shutil.which(c) if not os.path.isabs(c) else (c if os.access(c, os.X_OK) else None)
        if path:
            return path
    return None


def crlf(data):
    return data.replace(b"\n", b"\r\n")


def cmd_words(words):
    """The words as a batch line writes them, so that cmd.exe passes them
    unchanged, or TableError."""
    out = bytearray()
    quoted = False
    for b in words:
        c = bytes([b])
        if c in (b"\r", b"\n", b"\x00", b"\x1a"):
            raise TableError("a batch line cannot hold CR, LF, NUL or Ctrl-Z")
        if c == b"%":
            out += b"%%"
            continue
        if c == b'"':
            quoted = not quoted
        elif not quoted and c in CMD_SPECIAL:
            out += b"^"
        out += c
    return bytes(out)


def set_line(name, value):
    name, value = table.latin1(name), table.latin1(value)
    if b'"' in name + value or b"\r" in value or b"\n" in value:
        raise TableError("cmd.exe cannot set a variable holding a quote or a line end")
    return b'set "' + name.replace(b"%", b"%%") + b"=" + value.replace(b"%", b"%%") + b'"'


def wine_path(path):
    return b"Z:" + os.path.abspath(path).encode().replace(b"/", b"\\")


def wants_session(case):
    return any(case.get(k) is not None for k in ("session", "sessionout", "envout"))


# The folders on /dev/shm of the cases that want a tmpfs, removed at the end.
TMPFS_FOLDERS = []


def prepare_case(case, folder, program, disks):
    """Writes the case's folder and returns its batch lines; program is
    TEMPORAX.EXE in the folder on PATH; disks makes a full disk."""
    used = [k for k in HOST_ONLY_KEYS if k in case.values]
    if "argv" in case.values and "words" not in case.values:
        used.append("argv")
    if used:
        raise TableError(f"{', '.join(used)} exists only on the host")
    if case.get("tmpfs"):
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        TMPFS_FOLDERS.append(tempfile.mkdtemp(prefix="temporax-wine-", dir="/dev/shm"))
        os.symlink(TMPFS_FOLDERS[-1], folder)
    else:
        os.makedirs(folder)
    tz = case.get("tz", table.DEFAULT_TZ)
    for name, content in (case.get("files") or {}).items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(table.latin1(content))
    for name, when in (case.get("stamps") or {}).items():
        subprocess.run(["touch", "-d", when, os.path.join(folder, name)], check=True, env={**os.environ, "TZ": tz})
    for name in case.get("readonly") or []:
        os.chmod(os.path.join(folder, name), 0o444)
    for name, mode in (case.get("modes") or {}).items():
        os.chmod(os.path.join(folder, name), mode)
    with open(os.path.join(folder, "IN"), "wb") as f:
        f.write(table.latin1(case.get("stdin", "")))
    if case.get("fulldisk") is not None:
        disks.make(folder, case.get("fulldisk"))
    if case.get("session"):
        with open(os.path.join(folder, "session.dosmem"), "wb") as f:
            f.write(table.latin1(case.get("session")))
    lines = [b"cd /d " + wine_path(folder), b"setlocal"]
    for name, value in (case.get("env") or {}).items():
        lines.append(set_line(name, value))
    if wants_session(case):
        lines.append(b"set TEMPORAX_DOSMEM=session.dosmem")
    batch = case.get("batch")
    if batch is not None:
        # The case's own lines are a batch file of their own, called with its
        # standard streams redirected, so that every line keeps its form.
        # The error level is taken at its end, not from CALL's result, which
        # Wine's cmd.exe does not keep.
        own = [table.latin1(line) for line in ([batch] if isinstance(batch, str) else batch)]
        with open(os.path.join(folder, "CASE.BAT"), "wb") as f:
            f.write(b"".join(line + b"\r\n" for line in own + [b">EXIT echo %ERRORLEVEL%"]))
        lines += [b"call CASE.BAT <IN >OUT 2>CONSOLE", b"endlocal"]
        return lines
    else:
        words = cmd_words(table.latin1(case.get("words", "")))
        # A run to be broken reads the runner's pipe and shows its console
        # text to the runner, which waits for the prompt.
        streams = b" >OUT" if case.get("interrupt") is not None else b" <IN >OUT 2>CONSOLE"
        # By its full path, quoted as a path with spaces must be: Wine's
        # cmd.exe now and then fails to find a program on PATH (9009).
        lines.append(b'"' + wine_path(program) + b'"' + (b" " + words if words else b"") + streams)
    # The error level first: any later command would replace it.
    lines += [b">EXIT echo %ERRORLEVEL%", b"endlocal"]
    return lines


def check_case(case, folder):
    def read(name):
        path = os.path.join(folder, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    exit_text = read("EXIT")
    if exit_text is None:
        return ["the case did not run (no EXIT)"]
    problems = []
    got_out = read("OUT") or b""
    want_out = crlf(table.latin1(case.get("stdout", "")))
    if got_out != want_out:
        problems.append(f"stdout: got {got_out!r}, want {want_out!r}")
    got_con = read("CONSOLE") or b""
    want_con = crlf(table.latin1(case.get("con", "")))
    if got_con != want_con:
        problems.append(f"console: got {got_con!r}, want {want_con!r}")
    want_exit = case.get("exit", 0)
    if int(exit_text.strip() or b"-1") != want_exit:
        problems.append(f"exit: got {exit_text.strip()!r}, want {want_exit}")
    for name, content in (case.get("filesout") or {}).items():
        got = read(name)
        if got != table.latin1(content):
            problems.append(f"file {name}: got {got!r}, want {table.latin1(content)!r}")
    tz = case.get("tz", table.DEFAULT_TZ)
    for name, when in (case.get("stampsout") or {}).items():
        # A time with its offset ("... +0200") tells the two instances of a
        # repeated hour apart.
        shown = "+%Y-%m-%d %H:%M:%S" + (" %z" if when.count(" ") == 2 else "")
        got = subprocess.run(["date", "-r", os.path.join(folder, name), shown],
                             capture_output=True, text=True, env={**os.environ, "TZ": tz}).stdout.strip()
        if got != when:
            problems.append(f"stamp of {name}: got {got!r}, want {when!r}")
    if case.get("envout") is not None or case.get("sessionout") is not None:
        # The process environment that the changes apply to: here the
        # variables the case set (Windows adds its own, which no row names).
        process = {table.latin1(k): table.latin1(v) for k, v in (case.get("env") or {}).items()}
        process[b"TEMPORAX_DOSMEM"] = b"session.dosmem"
        problems += session_file.check(os.path.join(folder, "session.dosmem"), case, process)
    return problems


# --- Sessions at the cmd.exe prompt, as the README shows them ---------------

WINDOWS_PROMPT = "C:\\Work>"


def windows_sessions(path):
    """(line number, [(command, [lines shown])]) for each session at the
    prompt C:\\Work> in the text, its lines indented by four spaces. After
    "type NAME" the lines shown are the file, which the session writes first."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8" if path.endswith(".md") else "cp437").splitlines()
    return examples.shell_sessions(lines, prompt=WINDOWS_PROMPT)


def prepare_session(commands, folder):
    """Writes the session's files; returns its batch lines, each command
    with what it shows (standard output and error, as the console would show
    both) in Snn."""
    os.makedirs(folder)
    lines = [b"cd /d " + wine_path(folder)]
    for n, (command, shown) in enumerate(commands):
        m = re.fullmatch(r"type (\S+)", command, re.I)
        if m:
            with open(os.path.join(folder, m.group(1)), "wb") as f:
                f.write(b"".join(line.encode("cp437") + b"\r\n" for line in shown))
        text = command.encode("cp437")
        if re.match(r"echo ", command, re.I):
            # Redirected before the text, which would show the space before it.
            lines.append(b">S%02d " % n + text)
        elif any(os.path.exists(os.path.join(folder, command + ext)) for ext in (".bat", ".cmd")):
            # CALLed, so that the batch file returns to the session.
            lines.append(b"call " + text + b" >S%02d 2>&1" % n)
        else:
            lines.append(text + b" >S%02d 2>&1" % n)
    return lines


def check_session(commands, folder):
    problems = []
    for n, (command, shown) in enumerate(commands):
        path = os.path.join(folder, "S%02d" % n)
        got = open(path, "rb").read() if os.path.exists(path) else None
        want = b"".join(line.encode("cp437") + b"\r\n" for line in shown)
        if got != want:
            problems.append(f"{command}: got {got!r}, want {want!r}")
    return problems


# --- Runs at once on one session file -----------------------------------------

LOCK_RUNS = 8


def check_session_lock(w, exe, folder):
    """Runs that overlap on one session file each add a variable; each pauses
    after its write, holding the session, until the runner closes its
    standard input. Runs that did not wait for one another would each save
    the file as they read it plus their own variable, and all but one
    variable would be lost."""
    os.makedirs(folder)
    env = dict(w.env, TZ=table.DEFAULT_TZ, TEMPORAX_DOSMEM="session.dosmem")
    first = subprocess.run([w.wine, exe, "F1", "VSTART"], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
    if first.returncode != 0:
        return [f"the first run ended with {first.returncode}: {first.stderr!r}"]
    runs = [subprocess.Popen([w.wine, exe, "F1", f"VRUN{i}", "\u00a3"], env=env, cwd=folder, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for i in range(LOCK_RUNS)]
    # Long enough for every run to reach the session; one holds it, the
    # others wait for it.
    time.sleep(3)
    problems = []
    for proc in runs:
        proc.stdin.close()
    for i, proc in enumerate(runs):
        try:
            code = proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            proc.kill()
            code = "none (killed)"
        if code != 0:
            problems.append(f"run {i} ended with {code}")
    with open(os.path.join(folder, "session.dosmem"), "rb") as f:
        session = session_file.parse(f.read())
    for name in ["START"] + [f"RUN{i}" for i in range(LOCK_RUNS)]:
        if session_file.lookup(session_file.block(session, {}), name) is None:
            problems.append(f"the session lost {name}")
    return problems


class Wine:
    """A Wine prefix of the run's own, with its wineserver kept running."""

    def __init__(self, wine, root):
        self.wine = wine
        self.server = os.path.join(os.path.dirname(wine), "wineserver")
        if not os.access(self.server, os.X_OK):
            self.server = shutil.which("wineserver") or "wineserver"
        self.root = root
        home = os.path.join(root, "home")
        os.makedirs(home, exist_ok=True)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": home,
            "LANG": "C.UTF-8",
            "WINEPREFIX": os.path.join(root, "prefix"),
            "WINEDEBUG": "-all",
            # No window, no Mono or Gecko installer: a console-only prefix.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": "",
        }

    def start(self):
        """Makes the prefix; on a loaded machine its first start may miss
        its limit, and it is made once more. Returns the seconds it took and
        what failed the first time, or None."""
        try:
            return self._start(), None
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
            print(f"again the prefix: {e}; it is made once more")
            return self._start(timeout=900), str(e)

    def _start(self, timeout=300):
        started = time.monotonic()
        # A server left by an earlier run of this prefix goes first.
        if os.path.isdir(self.env["WINEPREFIX"]):
            subprocess.run([self.server, "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)
        os.makedirs(self.env["WINEPREFIX"])
        # Kept until stop().
        subprocess.run([self.server, "-p"], env=self.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.wine, "wineboot", "--init"], env=self.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        return time.monotonic() - started

    def run_batch(self, batch_path, now, tz, cases):
        env = dict(self.env, TZ=tz)
        env.update(table.frozen_clock(now))
        timeout = DEADLINES.limit(cases)
        started = time.monotonic()
        # Into a file, not a pipe: a process Wine leaves behind would hold a
        # pipe open.
        with open(batch_path + ".log", "wb") as log:
            try:
                proc = subprocess.run([self.wine, "cmd", "/c", wine_path(batch_path).decode()], env=env,
                                      stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, timeout=timeout)
                DEADLINES.seen(time.monotonic() - started, cases)
            except subprocess.TimeoutExpired:
                proc = subprocess.CompletedProcess([], f"a timeout after {timeout} s")
        with open(batch_path + ".log", "rb") as log:
            proc.stderr = log.read()
        return proc

    def run_interrupted(self, batch_path, tz, prompt, console_path):
        """Runs the batch file until the console shows the prompt, then gives
        the program SIGINT, which Wine turns into Ctrl-C. Returns whether the
        prompt was seen."""
        env = dict(self.env, TZ=tz)
        proc = subprocess.Popen([self.wine, "cmd", "/c", wine_path(batch_path).decode()], env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + DEADLINES.limit(1)

        def read_some():
            """A piece of the console text, or b"" at its end or the deadline."""
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stderr], [], [], left)[0]:
                return b""
            return os.read(proc.stderr.fileno(), 4096)

        seen = b""
        while not seen.endswith(prompt):
            chunk = read_some()
            if not chunk:
                break
            seen += chunk
        prompted = seen.endswith(prompt)
        # The program's own process: Wine shows it by the command line that
        # started it ("TEMPORAX words", or its quoted path), in a process of
        # this prefix.
        prefix = b"WINEPREFIX=" + self.env["WINEPREFIX"].encode()
        for pid in (int(p) for p in os.listdir("/proc") if p.isdigit()):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    first = f.read().replace(b"\0", b" ").split(b" ")[0].strip(b'"').upper()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    ours = prefix in f.read().split(b"\0")
            except OSError:
                continue
            if ours and (first == b"TEMPORAX" or first.endswith(b"\\TEMPORAX.EXE")):
                os.kill(pid, signal.SIGINT)
        # Standard input stays open until the run has ended: at its end the
        # pause would end by itself.
        rest = b""
        while True:
            chunk = read_some()
            if not chunk:
                break
            rest += chunk
        try:
            proc.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            proc.kill()
        proc.stdin.close()
        proc.wait()
        with open(console_path, "wb") as f:
            f.write(seen + rest)
        return prompted

    def stop(self):
        subprocess.run([self.server, "-k"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def not_run(folder):
    """Whether cmd.exe failed to run the case at all: no error level, or
    9009, cmd.exe's own code for a command it cannot find."""
    path = os.path.join(folder, "EXIT")
    if not os.path.exists(path):
        return True
    with open(path, "rb") as f:
        return f.read().strip() == b"9009"


def run_groups(w, groups, bin_dir, stem, jobs):
    """One batch file per (Now, zone) group, run by a few Wine launches at
    once; returns how many ran."""
    batches = []
    for n, ((now, tz), case_lines) in enumerate(sorted(groups.items())):
        batch = [b"@echo off", b"set PATH=" + wine_path(bin_dir) + b";%PATH%", b"set TEMPORAX_DOSMEM="]
        for lines in case_lines:
            batch += lines
        batch_path = "%s%04d.BAT" % (stem, n)
        with open(batch_path, "wb") as f:
            f.write(b"\r\n".join(batch) + b"\r\n")
        batches.append((batch_path, now, tz, len(case_lines)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for proc in pool.map(lambda b: w.run_batch(*b), batches):
            if not isinstance(proc.returncode, int):
                print(f"cmd.exe did not finish: {proc.returncode}")
    return len(batches)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="temporax.exe")
    ap.add_argument("--wine", default="", help="wine64, as configure found it (default: looked up)")
    ap.add_argument("--work", required=True, help="a folder of the build for the prefix and the cases")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--keep", action="store_true", help="keep the cases' folders")
    ap.add_argument("--sessions", action="append", default=[],
                    help="a text whose C:\\Work> sessions are run (README.md, or TEMPORAX.TXT in code page 437)")
    ap.add_argument("paths", nargs="+", help="case files")
    args = ap.parse_args()
    wine = args.wine or find_wine()
    if not wine or not os.access(wine, os.X_OK):
        return skip("Wine is not installed (Debian's wine64; scripts/install-deps.sh --test installs it)")
    if not args.exe or not os.path.exists(args.exe):
        return skip("temporax.exe was not built (Debian's g++-mingw-w64-x86-64 is missing)")
    disks = FullDisks()
    try:
        return run_table(args, wine, disks)
    finally:
        disks.release()
        for folder in TMPFS_FOLDERS:
            shutil.rmtree(folder, ignore_errors=True)


def run_table(args, wine, disks):
    work = os.path.abspath(args.work)
    cases_dir = os.path.join(work, "cases")
    FullDisks.release_left(cases_dir)
    shutil.rmtree(cases_dir, ignore_errors=True)
    bin_dir = os.path.join(cases_dir, "bin")
    os.makedirs(bin_dir)
    shutil.copy(args.exe, os.path.join(bin_dir, "TEMPORAX.EXE"))

    groups = {}
    interrupted = []
    runs = []
    errors = skipped = no_disk = 0
    for path in args.paths:
        for case in table.parse(path):
            reason = case.get("windows")
            if reason is None and case.get("readonly") and os.geteuid() == 0:
                reason = "Wine run by root opens a read-only file for writing, which Windows refuses"
            if reason:
                skipped += 1
                print(f"skip {case.where()}: {reason}")
                continue
            folder = os.path.join(cases_dir, "T%04d" % (len(runs) + 1))
            try:
                lines = prepare_case(case, folder, os.path.join(bin_dir, "TEMPORAX.EXE"), disks)
            except TableError as e:
                errors += 1
                print(f"ERROR {case.where()}: {e}; mark the case windows = \"reason\"")
                shutil.rmtree(folder, ignore_errors=True)
                continue
            except NoFullDisk as e:
                if required():
                    errors += 1
                    print(f"FAIL {case.where()}: no full disk ({e}); under CI it must run")
                else:
                    no_disk += 1
                    print(f"skip {case.where()}: no full disk ({e}); run as root to make one")
                shutil.rmtree(folder, ignore_errors=True)
                continue
            key = (case.get("now", table.DEFAULT_NOW), case.get("tz", table.DEFAULT_TZ))
            if case.get("interrupt") is not None:
                interrupted.append((case, folder, key, lines))
            else:
                groups.setdefault(key, []).append(lines)
            runs.append((case, folder))

    sessions = []
    for path in args.sessions:
        for line, commands in windows_sessions(path):
            folder = os.path.join(cases_dir, "S%02d" % len(sessions))
            lines = prepare_session(commands, folder)
            groups.setdefault((table.DEFAULT_NOW, table.DEFAULT_TZ), []).append(lines)
            sessions.append((f"{os.path.basename(path)}:{line}", commands, folder))

    w = Wine(wine, work)
    # What ran a second time after the first did not start: told in the
    # summary; a second failure fails as any case does.
    again_told = []
    try:
        took_prefix, prefix_error = w.start()
        if prefix_error:
            again_told.append(f"the prefix ({prefix_error})")
        started = time.monotonic()
        batches = run_groups(w, groups, bin_dir, os.path.join(cases_dir, "RUN"), args.jobs)
        for n, (case, folder, (now, tz), lines) in enumerate(interrupted):
            batch_path = os.path.join(cases_dir, "BREAK%04d.BAT" % n)
            with open(batch_path, "wb") as f:
                f.write(b"\r\n".join([b"@echo off", b"set PATH=" + wine_path(bin_dir) + b";%PATH%"] + lines) + b"\r\n")
            prompt = table.latin1(case.get("interrupt"))
            if not w.run_interrupted(batch_path, tz, prompt, os.path.join(folder, "CONSOLE")):
                print(f"again {case.where()}: the console never showed {prompt!r}")
                again_told.append(case.where())
                w.run_interrupted(batch_path, tz, prompt, os.path.join(folder, "CONSOLE"))
        lock_problems = check_session_lock(w, os.path.join(bin_dir, "TEMPORAX.EXE"), os.path.join(cases_dir, "LOCK"))
        print(f"Wine: the prefix took {took_prefix:.1f} s; {batches} batch files ran {len(runs)} cases"
              f" in {time.monotonic() - started:.1f} s")
        # Wine's cmd.exe now and then skips a line of a long batch file (no
        # error level recorded) or fails to start a program (9009, which no
        # run of the program gives): such a case runs once more, and is told.
        again = {}
        for k, (case, folder) in enumerate(runs):
            if case.get("interrupt") is None and not_run(folder):
                folder = os.path.join(cases_dir, "R%04d" % (k + 1))
                lines = prepare_case(case, folder, os.path.join(bin_dir, "TEMPORAX.EXE"), disks)
                key = (case.get("now", table.DEFAULT_NOW), case.get("tz", table.DEFAULT_TZ))
                again.setdefault(key, []).append(lines)
                print(f"again {case.where()}: cmd.exe did not run it")
                again_told.append(case.where())
                runs[k] = (case, folder)
        if again:
            run_groups(w, again, bin_dir, os.path.join(cases_dir, "AGAIN"), args.jobs)
    finally:
        w.stop()

    failed = 0
    for case, folder in runs:
        problems = check_case(case, folder)
        if problems:
            failed += 1
            print(f"FAIL {case.where()}")
            for p in problems:
                print("    " + p)
    failed_sessions = 0
    for where, commands, folder in sessions:
        problems = check_session(commands, folder)
        if problems:
            failed_sessions += 1
            print(f"FAIL the session at {where}")
            for p in problems:
                print("    " + p)
    print(f"{len(runs) - failed} of {len(runs)} cases passed under Wine; {skipped} marked as not holding on Windows"
          + (f"; {no_disk} skipped, with no full disk to run on" if no_disk else ""))
    print(f"{len(sessions) - failed_sessions} of {len(sessions)} sessions at the cmd.exe prompt showed what the text shows")
    print(f"the slowest launch took {DEADLINES.slowest:.1f} s; the limits grew to {DEADLINES.limit(1)} s for one case")
    if again_told:
        print(f"{len(again_told)} ran a second time after the first did not start: {'; '.join(again_told)}")
    for p in lock_problems:
        print(f"FAIL {LOCK_RUNS} runs at once on one session file: {p}")
    if not lock_problems:
        print(f"{LOCK_RUNS} runs at once on one session file kept every variable")
    # Kept when anything failed, for a look at what the runs left; the full
    # disks go first, whose mount points rmtree cannot remove.
    disks.release()
    if not args.keep and not (failed or failed_sessions or lock_problems):
        shutil.rmtree(cases_dir, ignore_errors=True)
    return 1 if failed or failed_sessions or lock_problems or errors else 0


if __name__ == "__main__":
    sys.exit(main())
