#!/usr/bin/env python3
"""Runs the table of command files (both_builds.txt) on both hosted builds:
build/temporax on Linux and temporax.exe through cmd.exe under Wine, each row
held to the same expected texts unless it says, by the manual's reason, why
the builds differ.

Each row runs "temporax @ROW.CMD" in a folder of its own, with the row's
process variables, the fixed clock TEMPORAX_NOW, and the program on PATH
(so that a ! child can run it again by name). On Linux the runner starts it
with exactly that environment; under Wine one generated batch file does the
rows one after another as run_wine.py does: setlocal, set the variables, run
the program with its streams redirected, record the error level. A row with
"typed" runs at a pseudo-terminal on Linux only.

Exit code 0 when every row passed on both builds, 1 when any failed or the
table is wrong; 77 (a skip) when Wine or temporax.exe is missing and the
Linux rows passed, and under CI a failure that says so.
"""

import argparse
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import cases  # noqa: E402
import run_wine  # noqa: E402
import session_file  # noqa: E402
from may_skip import skip  # noqa: E402

NOW = "2006-04-29 12:34:56"
TZ = "America/New_York"
BUILDS = ("linux", "windows")
KEYS = {"file", "env", "session", "stdout", "con", "exit", "envout", "conholds", "typed", "shown", "differs", "windows",
        "linux", "programs"}
# Keys that may carry ".linux" or ".windows".
PER_BUILD = {"env", "stdout", "con", "exit", "envout", "conholds", "session", "file"}
# What a row's value may call: the table's own literals and these.
ALLOWED = {"dict": dict, "range": range, "chr": chr, "ord": ord}
# A typed line's result must show within this time: the program answers at
# once, so only a loaded machine comes near it.
TYPED_WAIT = 20


def latin1(s):
    return s.encode("latin-1") if isinstance(s, str) else s


class Row:
    def __init__(self, name, source, line):
        self.name, self.source, self.line = name, source, line
        self.values = {}

    def where(self):
        return f"{os.path.basename(self.source)}:{self.line} [{self.name}]"

    def get(self, key, build, default=None):
        """The value of the key for the build: its own, else the shared one;
        env merges the two."""
        shared = self.values.get(key)
        own = self.values.get(f"{key}.{build}")
        if key == "env":
            return {**(shared or {}), **(own or {})}
        if own is not None:
            return own
        return default if shared is None else shared


class SessionView:
    """What session_file.check asks of a case."""

    def __init__(self, row, build):
        self.row, self.build = row, build

    def get(self, key, default=None):
        if key == "sessionout":
            return None
        return self.row.get(key, self.build, default)


def parse(path):
    def key_of(key, number):
        base, _, build = key.partition(".")
        if base not in KEYS or (build and (build not in BUILDS or base not in PER_BUILD)):
            raise SystemExit(f"{path}:{number}: unknown key {key}")
        return key

    rows = cases.read_sections(path, Row, key_of, ALLOWED)
    for r in rows:
        split = [k for k in r.values if "." in k]
        if split and not r.values.get("differs"):
            raise SystemExit(f"{r.where()}: {', '.join(split)} without differs = \"the manual's reason\"")
        if r.values.get("differs") and not split:
            raise SystemExit(f"{r.where()}: differs, but no key differs")
        if ("typed" in r.values) != ("shown" in r.values) or len(r.values.get("typed", [])) != len(
                r.values.get("shown", [])):
            raise SystemExit(f"{r.where()}: typed and shown go together, one shown a line")
        if "typed" not in r.values and "file" not in r.values:
            raise SystemExit(f"{r.where()}: no file")
        if "con" in r.values and "conholds" in r.values:
            raise SystemExit(f"{r.where()}: con or conholds, not both")
    return rows


def wants_session(row, build):
    return row.get("session", build) is not None or row.get("envout", build) is not None


def crlf(data):
    return data.replace(b"\n", b"\r\n")


def check(row, build, got_out, got_con, got_exit, session_path, process):
    """The row's problems on the build, from what the run left."""
    problems = []
    to_build = crlf if build == "windows" else (lambda b: b)
    want_out = to_build(latin1(row.get("stdout", build, "")))
    if got_out != want_out:
        problems.append(f"stdout: got {shorten(got_out)}, want {shorten(want_out)}")
    holds = row.get("conholds", build)
    if holds is not None:
        for name, times in holds.items():
            seen = len(re.findall(rb"(?<![A-Z0-9_])" + re.escape(latin1(name)) + rb"(?![A-Z0-9_])", got_con))
            if seen != times:
                problems.append(f"console: names {name} {seen} times, want {times}: {shorten(got_con)}")
    else:
        want_con = to_build(latin1(row.get("con", build, "")))
        if got_con != want_con:
            problems.append(f"console: got {shorten(got_con)}, want {shorten(want_con)}")
    want_exit = row.get("exit", build, 0)
    if got_exit != want_exit:
        problems.append(f"exit: got {got_exit}, want {want_exit}")
    if row.get("envout", build) is not None:
        problems += session_file.check(session_path, SessionView(row, build), process)
    return problems


def shorten(data, most=300):
    text = repr(data)
    return text if len(text) <= most else text[:most // 2] + f"...({len(data)} bytes)..." + text[-most // 2:]


def prepare_folder(row, build, folder, program):
    os.makedirs(folder)
    for name in row.values.get("programs") or []:
        shutil.copy2(program, os.path.join(folder, name))
    with open(os.path.join(folder, "ROW.CMD"), "wb") as f:
        f.write(latin1(row.get("file", build, "")))
    session = row.get("session", build)
    if session:
        with open(os.path.join(folder, "session.dosmem"), "wb") as f:
            f.write(latin1(session))


# --- Linux ------------------------------------------------------------------


def linux_env(row, bin_dir):
    env = {"PATH": bin_dir + ":/usr/bin:/bin", "TZ": TZ, "TEMPORAX_NOW": NOW.replace(" ", "T")}
    for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if k in os.environ:
            env[k] = os.environ[k]
    env.update(row.get("env", "linux"))
    if wants_session(row, "linux"):
        env["TEMPORAX_DOSMEM"] = "session.dosmem"
    return {latin1(k): latin1(v) for k, v in env.items()}


def run_linux(row, program, bin_dir, work):
    folder = os.path.join(work, "L" + re.sub(r"[^a-z0-9]+", "-", row.name.lower())[:60])
    prepare_folder(row, "linux", folder, program)
    env = linux_env(row, bin_dir)
    if row.values.get("typed") is not None:
        return run_typed(row, program, folder, env)
    try:
        proc = subprocess.run([program, "@ROW.CMD"], stdin=subprocess.DEVNULL, capture_output=True, cwd=folder,
                              env=env, timeout=300)
    except subprocess.TimeoutExpired:
        return ["no end within 300 s"]
    code = proc.returncode if proc.returncode >= 0 else 128 - proc.returncode
    process = {k: v for k, v in env.items() if k != b"TEMPORAX_DOSMEM"}
    process[b"TEMPORAX_DOSMEM"] = b"session.dosmem"
    return check(row, "linux", proc.stdout, proc.stderr, code, os.path.join(folder, "session.dosmem"), process)


class NoTerminal(Exception):
    """The system gives no pseudo-terminal (a chroot without /dev/pts)."""


def run_typed(row, program, folder, env):
    """temporax @ at a pseudo-terminal: each line typed with Enter (the
    terminal's CR, which it hands on as a line feed) once the output wanted
    for the line before has shown; then Ctrl-D, and the run must end with 0."""
    try:
        pid, fd = pty.fork()
    except OSError as e:
        raise NoTerminal(str(e)) from e
    if pid == 0:
        try:
            os.chdir(folder)
            os.execve(program, [program, "@"], env)
        finally:
            os._exit(127)
    seen = b""
    problems = []

    def wait_for(want):
        nonlocal seen
        deadline = time.monotonic() + TYPED_WAIT
        while want not in seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return False
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the program ended: the terminal is gone
                return want in seen
            if not chunk:
                return want in seen
            seen += chunk
        return True

    try:
        for line, want in zip(row.values["typed"], row.values["shown"]):
            before = len(seen)
            os.write(fd, latin1(line) + b"\r")
            if not wait_for(latin1(want)):
                problems.append(f"after typing {line!r} the terminal showed {shorten(seen[before:])} within"
                                f" {TYPED_WAIT} s, not {latin1(want)!r}")
                break
            # Only what this line's result showed counts for the next one.
            seen = seen[seen.index(latin1(want), before) + len(latin1(want)):]
        os.write(fd, b"\x04")
        deadline = time.monotonic() + TYPED_WAIT
        while time.monotonic() < deadline:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            if select.select([fd], [], [], 0.2)[0]:
                try:
                    os.read(fd, 4096)
                except OSError:
                    pass
        else:
            os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
            return problems + ["Ctrl-D did not end the run"]
    finally:
        os.close(fd)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        problems.append(f"exit: got {code}, want 0")
    return problems


# --- Windows, under Wine -----------------------------------------------------


def windows_lines(row, folder, program):
    lines = [b"cd /d " + run_wine.wine_path(folder), b"setlocal"]
    for name, value in row.get("env", "windows").items():
        lines.append(run_wine.set_line(name, value))
    if wants_session(row, "windows"):
        lines.append(b"set TEMPORAX_DOSMEM=session.dosmem")
    # By its full path, quoted: Wine's cmd.exe now and then fails to find a
    # program on PATH (9009).
    lines.append(b'"' + run_wine.wine_path(program) + b'" @ROW.CMD <NUL >OUT 2>CONSOLE')
    # The error level first: any later command would replace it.
    lines += [b">EXIT echo %ERRORLEVEL%", b"endlocal"]
    return lines


def run_windows(rows, wine, exe, work):
    """Runs the rows under Wine; returns {row name: problems}, and the rows
    marked as not running on Windows, with their reasons."""
    cases_dir = os.path.join(work, "cases")
    shutil.rmtree(cases_dir, ignore_errors=True)
    bin_dir = os.path.join(cases_dir, "bin")
    os.makedirs(bin_dir)
    program = os.path.join(bin_dir, "TEMPORAX.EXE")
    shutil.copy(exe, program)
    runs = []
    for n, row in enumerate(rows):
        if row.values.get("windows"):
            continue
        folder = os.path.join(cases_dir, "W%03d" % n)
        prepare_folder(row, "windows", folder, program)
        runs.append((row, folder, windows_lines(row, folder, program)))
    w = run_wine.Wine(wine, work)
    results = {}
    try:
        w.start()

        def batch(name, items):
            path = os.path.join(cases_dir, name)
            text = [b"@echo off", b"set PATH=" + run_wine.wine_path(bin_dir) + b";%PATH%", b"set TEMPORAX_DOSMEM="]
            for _, _, lines in items:
                text += lines
            with open(path, "wb") as f:
                f.write(b"\r\n".join(text) + b"\r\n")
            w.run_batch(path, NOW, TZ, len(items))

        batch("RUN.BAT", runs)
        # What cmd.exe did not run (no error level, or 9009) runs once more.
        again = [(row, folder, lines) for row, folder, lines in runs if run_wine.not_run(folder)]
        if again:
            print(f"again: {', '.join(r.where() for r, _, _ in again)}: cmd.exe did not run them")
            for row, folder, _ in again:
                shutil.rmtree(folder)
                prepare_folder(row, "windows", folder, program)
            batch("AGAIN.BAT", again)
    finally:
        w.stop()
    for row, folder, _ in runs:
        def read(name):
            path = os.path.join(folder, name)
            return open(path, "rb").read() if os.path.exists(path) else None

        exit_text = read("EXIT")
        if exit_text is None:
            results[row.name] = ["the row did not run (no EXIT)"]
            continue
        process = {latin1(k): latin1(v) for k, v in row.get("env", "windows").items()}
        process[b"TEMPORAX_DOSMEM"] = b"session.dosmem"
        results[row.name] = check(row, "windows", read("OUT") or b"", read("CONSOLE") or b"",
                                  int(exit_text.strip() or b"-1"), os.path.join(folder, "session.dosmem"), process)
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linux", required=True, help="build/temporax")
    ap.add_argument("--exe", default="", help="temporax.exe")
    ap.add_argument("--wine", default="", help="wine64, as configure found it (default: looked up)")
    ap.add_argument("--work", required=True, help="a folder of the build for the runs")
    ap.add_argument("--only", default="", help="run only the rows whose name holds this text")
    ap.add_argument("table")
    args = ap.parse_args()
    rows = [r for r in parse(args.table) if args.only in r.name]
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    failed = {}
    with tempfile.TemporaryDirectory(prefix="temporax-both-") as linux_work:
        bin_dir = os.path.join(linux_work, "bin")
        os.makedirs(bin_dir)
        program = os.path.join(bin_dir, "temporax")
        shutil.copy2(args.linux, program)
        for row in rows:
            if row.values.get("linux"):
                print(f"skip linux {row.where()}: {row.values['linux']}")
                continue
            try:
                problems = run_linux(row, program, bin_dir, linux_work)
            except NoTerminal as e:
                # Not the program's fault, nor a machine the project brings:
                # the row is said to have not run, and the others count.
                print(f"skip linux {row.where()}: this system gives no pseudo-terminal ({e})")
                continue
            print(f"{'FAIL' if problems else 'ok  '} linux   {row.where()}")
            for p in problems:
                print("        " + p)
            if problems:
                failed.setdefault(row.name, []).append("linux")

    wine = args.wine or run_wine.find_wine()
    missing = None
    if not wine or not os.access(wine, os.X_OK):
        missing = "Wine is not installed (Debian's wine64; scripts/install-deps.sh --test installs it)"
    elif not args.exe or not os.path.exists(args.exe):
        missing = "temporax.exe was not built (Debian's g++-mingw-w64-x86-64 is missing)"
    else:
        results = run_windows(rows, wine, args.exe, work)
        for row in rows:
            if row.values.get("windows"):
                print(f"skip windows {row.where()}: {row.values['windows']}")
                continue
            problems = results[row.name]
            print(f"{'FAIL' if problems else 'ok  '} windows {row.where()}")
            for p in problems:
                print("        " + p)
            if problems:
                failed.setdefault(row.name, []).append("windows")
    differ = [r for r in rows if r.values.get("differs")]
    for r in differ:
        print(f"differs on purpose {r.where()}: {r.values['differs']}")
    print(f"{len(rows) - len(failed)} of {len(rows)} rows passed on "
          f"{'Linux' if missing else 'both builds'}; {len(differ)} differ on purpose, by the manual")
    if failed:
        return 1
    if missing:
        return skip(missing + "; the Linux rows passed")
    shutil.rmtree(os.path.join(work, "cases"), ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
