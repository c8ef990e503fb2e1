#!/usr/bin/env python3
"""Breaks on the host: Ctrl-C (SIGINT), SIGTERM and SIGHUP end the run at the
break, write nothing further, keep what the run had written into the session
(as a DOS program's writes stay in memory), and then end the process by the
signal itself, so that the caller sees it (a shell's 130, 143, 129) and a
shell loop stops. While a ! child runs, SIGTERM and SIGHUP are passed on to
it and end the run once it is gone; Ctrl-C from the terminal reaches the
child by itself and ends only the child. A break that comes with the end of
standard input still ends the run before the next word."""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time

from host_runs import program_env, session_names

BINARY = None
PROMPT = b" TEMPORAX: \x9c ? "


def env_for(work, **extra):
    return program_env(TEMPORAX_DOSMEM=os.path.join(work, "session.dosmem"), TEMPORAX_NOW="2006-04-29T12:34:56",
                       **extra)


def names(work):
    return session_names(os.path.join(work, "session.dosmem"))


def read_until(stream, want, seconds=20):
    seen = b""
    deadline = time.time() + seconds
    while not seen.endswith(want) and time.time() < deadline:
        if select.select([stream], [], [], 0.1)[0]:
            chunk = os.read(stream.fileno(), 100)
            if not chunk:
                break
            seen += chunk
    return seen


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def wait_for_child(pid, name, seconds=20):
    """The child of pid once it runs the program `name`, or None."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        for c in children(pid):
            try:
                if open(f"/proc/{c}/comm").read().strip() == name:
                    return c
            except OSError:
                pass
        time.sleep(0.02)
    return None


def finish(proc, seconds=10):
    try:
        return proc.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        return out, err + b"<killed after a timeout>"


def check_pause(problems):
    # Each break at the pause: the end by that signal, nothing written after.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        with tempfile.TemporaryDirectory(prefix="temporax-break-") as work:
            read_end, write_end = os.pipe()
            proc = subprocess.Popen([BINARY, b"VBEFORE", b"\x9c", b"VAFTER", b"PNOW"], stdin=read_end,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env_for(work), cwd=work,
                                    start_new_session=True)
            os.close(read_end)
            seen = read_until(proc.stderr, PROMPT)
            proc.send_signal(sig)
            out, err = finish(proc)
            os.close(write_end)
            where = f"{sig.name} at the pause"
            if proc.returncode != -sig:
                problems.append(f"{where}: exit {proc.returncode}, want the end by {sig.name}")
            if out != b"":
                problems.append(f"{where}: standard output {out!r}, want nothing")
            if seen + err != PROMPT:
                problems.append(f"{where}: console {seen + err!r}, want the prompt alone")
            if names(work) != ["BEFORE"]:
                problems.append(f"{where}: session entries {names(work)}, want BEFORE alone")


def check_shell_loop(problems):
    # Ctrl-C at the terminal goes to the whole foreground group: the shell
    # and the program. The shell stops its loop only when the program ended
    # by the signal; after an exit code it would run the next round.
    with tempfile.TemporaryDirectory(prefix="temporax-break-") as work:
        script = "for i in 1 2 3; do \"$T\" $'\\x9c'; echo \"round $i ended with $?\"; done; echo after the loop"
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(["bash", "-c", script], stdin=read_end, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env_for(work, T=BINARY), cwd=work,
                                start_new_session=True)
        os.close(read_end)
        read_until(proc.stderr, PROMPT)
        os.killpg(proc.pid, signal.SIGINT)
        out, err = finish(proc, 5)
        os.close(write_end)
        if proc.returncode != -signal.SIGINT or out != b"":
            problems.append(f"Ctrl-C in a shell loop: the loop went on (exit {proc.returncode}, "
                            f"output {out!r}), want it stopped by SIGINT")


def start_with_child(work, extra_words=()):
    # The child replaces its shell with sleep, so that a signal passed on
    # reaches the process that holds the pipes.
    proc = subprocess.Popen([BINARY, "VBEFORE", "!JOB", "VAFTER", "PX", *extra_words], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env_for(work, JOB="exec sleep 8"), cwd=work, start_new_session=True)
    return proc, wait_for_child(proc.pid, "sleep")


def check_child(problems):
    for sig in (signal.SIGTERM, signal.SIGHUP):
        with tempfile.TemporaryDirectory(prefix="temporax-break-") as work:
            started = time.time()
            proc, child = start_with_child(work)
            where = f"{sig.name} while a ! child runs"
            if child is None:
                problems.append(f"{where}: the child never ran")
                finish(proc)
                continue
            proc.send_signal(sig)
            out, err = finish(proc)
            took = time.time() - started
            if proc.returncode != -sig:
                problems.append(f"{where}: exit {proc.returncode}, want the end by {sig.name}")
            if out != b"" or err != b"":
                problems.append(f"{where}: output {out!r} {err!r}, want nothing after the break")
            if names(work) != ["BEFORE"]:
                problems.append(f"{where}: session entries {names(work)}, want BEFORE alone")
            if took > 6:
                problems.append(f"{where}: the run took {took:.1f} s: the child did not get the signal")
    # Ctrl-C at the terminal reaches both; it ends the child, and the run goes on.
    with tempfile.TemporaryDirectory(prefix="temporax-break-") as work:
        proc, child = start_with_child(work)
        if child is None:
            problems.append("Ctrl-C while a ! child runs: the child never ran")
        os.killpg(proc.pid, signal.SIGINT)
        out, err = finish(proc)
        if proc.returncode != 0 or out != b"SET X=2006-04-29T12:34:56\n" or names(work) != ["BEFORE", "AFTER"]:
            problems.append(f"Ctrl-C while a ! child runs: exit {proc.returncode}, output {out!r}, session "
                            f"{names(work)}; want only the child ended and the run gone on")


def check_break_with_end_of_input(problems):
    # SIGTERM first, then standard input closed at once, as when a terminal
    # goes away: the end of input must not let the next word run. The window
    # is narrow, so it is tried many times.
    bad = []
    for attempt in range(60):
        with tempfile.TemporaryDirectory(prefix="temporax-break-") as work:
            read_end, write_end = os.pipe()
            proc = subprocess.Popen([BINARY, "VBEFORE", b"\x9c", "VAFTER"], stdin=read_end,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env_for(work), cwd=work)
            os.close(read_end)
            read_until(proc.stderr, PROMPT)
            if attempt % 2:
                time.sleep(0.002)
            os.kill(proc.pid, signal.SIGTERM)
            os.close(write_end)
            finish(proc)
            if proc.returncode != -signal.SIGTERM or "AFTER" in names(work):
                bad.append((proc.returncode, names(work)))
    if bad:
        problems.append(f"SIGTERM with the end of input: {len(bad)} of 60 runs went on, such as {bad[0]}")


def main():
    global BINARY
    BINARY = os.path.abspath(sys.argv[1])
    problems = []
    for check in (check_pause, check_shell_loop, check_child, check_break_with_end_of_input):
        check(problems)
    for p in problems:
        print("FAIL " + p)
    print("break: ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
