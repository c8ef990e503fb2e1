#!/usr/bin/env python3
"""Runs case files of the shared end-to-end table against the host binary."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import cases as table
from may_skip import required


def interrupted(command, work, env, prompt):
    """Runs the command until its console shows the prompt, then breaks it
    with SIGINT, as Ctrl-C does. When a wrapper (setpriv) runs the program as
    its child, the signal goes to that child alone."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            cwd=work, env=env)
    seen = b""
    while not seen.endswith(prompt):
        chunk = os.read(proc.stderr.fileno(), 4096)
        if not chunk:
            break
        seen += chunk
    with open(f"/proc/{proc.pid}/task/{proc.pid}/children") as f:
        children = [int(c) for c in f.read().split()]
    for child in children or [proc.pid]:
        os.kill(child, signal.SIGINT)
    out, err = proc.communicate(timeout=60)
    return subprocess.CompletedProcess(command, proc.returncode, out, seen + err)


def run_case(binary, case):
    with tempfile.TemporaryDirectory(prefix="temporax-e2e-", dir="/dev/shm" if case.get("tmpfs") else None) as work:
        for name, content in (case.get("files") or {}).items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(table.latin1(content))
        tz = case.get("tz", table.DEFAULT_TZ)
        for name, when in (case.get("stamps") or {}).items():
            subprocess.run(["touch", "-d", when, os.path.join(work, name)], check=True, env={**os.environ, "TZ": tz})
        for name in case.get("readonly") or []:
            os.chmod(os.path.join(work, name), 0o444)
        for name, mode in (case.get("modes") or {}).items():
            os.chmod(os.path.join(work, name), mode)
        if case.get("owners") and os.geteuid() == 0:
            import pwd
            for name, user in case.get("owners").items():
                os.chown(os.path.join(work, name), pwd.getpwnam(user).pw_uid, -1)
        prefix = []
        program = os.path.abspath(binary)
        if case.get("asuser") and os.geteuid() == 0:
            import pwd
            user = pwd.getpwnam(case.get("asuser"))
            os.chmod(work, 0o777)
            prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
            # The build folder may be closed to that user (a clone in a
            # private folder): the user runs a copy in the case's own folder.
            program = os.path.join(work, "temporax-as-" + case.get("asuser"))
            shutil.copy2(os.path.abspath(binary), program)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "TZ": tz,
        }
        # Now is frozen, so every run of a case sees the same moment.
        env.update(table.frozen_clock(case.get("now", table.DEFAULT_NOW)))
        # Sanitizer settings of the test run reach the program under test.
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        for k, v in (case.get("env") or {}).items():
            env[k] = v
        session = case.get("session")
        if session is not None or case.get("sessionout") is not None or case.get("envout") is not None:
            session_path = os.path.join(work, "session.dosmem")
            if session:
                with open(session_path, "wb") as f:
                    f.write(table.latin1(session))
            # Named relative to the case's folder, where the program runs, so
            # that a message naming the file is the same in every run.
            env["TEMPORAX_DOSMEM"] = "session.dosmem"
        argv = [program] + [table.latin1(a) for a in case.argv]
        env_bytes = {table.latin1(k): table.latin1(v) for k, v in env.items()}
        command = prefix + argv
        if case.get("interrupt") is not None:
            proc = interrupted(command, work, env_bytes, table.latin1(case.get("interrupt")))
        elif case.get("stdoutto") is not None:
            with open(case.get("stdoutto"), "wb") as out:
                proc = subprocess.run(command, input=table.latin1(case.get("stdin", "")), stdout=out,
                                      stderr=subprocess.PIPE, cwd=work, env=env_bytes, timeout=60)
            proc.stdout = table.latin1(case.get("stdout", ""))
        elif case.get("stdinfrom") is not None:
            fd = os.open(os.path.join(work, case.get("stdinfrom")), os.O_RDONLY)
            try:
                proc = subprocess.run(command, stdin=fd, capture_output=True, cwd=work, env=env_bytes, timeout=60)
            finally:
                os.close(fd)
        elif case.get("stdinclosed"):
            # File descriptor 0 not open at all, as "<&-" leaves it.
            proc = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, cwd=work, env=env_bytes,
                                  timeout=60, preexec_fn=lambda: os.close(0))
        else:
            proc = subprocess.run(
                command,
                input=table.latin1(case.get("stdin", "")),
                capture_output=True,
                cwd=work,
                env=env_bytes,
                timeout=60,
            )
        # A run ended by a signal is shown as a shell shows it: 128 + the
        # signal's number (130 for SIGINT).
        if proc.returncode < 0:
            proc.returncode = 128 - proc.returncode
        problems = []
        want_out = table.latin1(case.get("stdout", ""))
        want_con = table.latin1(case.get("con", ""))
        want_exit = case.get("exit", 0)
        if proc.stdout != want_out:
            problems.append(f"stdout: got {proc.stdout!r}, want {want_out!r}")
        if proc.stderr != want_con:
            problems.append(f"console: got {proc.stderr!r}, want {want_con!r}")
        if proc.returncode != want_exit:
            problems.append(f"exit: got {proc.returncode}, want {want_exit}")
        for name, content in (case.get("filesout") or {}).items():
            path = os.path.join(work, name)
            got = open(path, "rb").read() if os.path.exists(path) else None
            if got != table.latin1(content):
                problems.append(f"file {name}: got {got!r}, want {content!r}")
        for name, when in (case.get("stampsout") or {}).items():
            # A time with its offset ("... +0200") tells the two instances of a
            # repeated hour apart.
            shown = "+%Y-%m-%d %H:%M:%S" + (" %z" if when.count(" ") == 2 else "")
            got = subprocess.run(["date", "-r", os.path.join(work, name), shown],
                                 capture_output=True, text=True, env={**os.environ, "TZ": tz}).stdout.strip()
            if got != when:
                problems.append(f"stamp of {name}: got {got!r}, want {when!r}")
        if case.get("envout") is not None or case.get("sessionout") is not None:
            import session_file
            problems += session_file.check(os.path.join(work, "session.dosmem"), case, env_bytes)
        return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    failed = 0
    total = 0
    for path in args.files:
        for case in table.parse(path):
            if case.get("host"):
                print(f"skip {case.where()}: {case.get('host')}")
                continue
            total += 1
            # Only root can give a file to another user; under CI the case
            # must run.
            if case.get("owners") and os.geteuid() != 0:
                if required():
                    failed += 1
                    print(f"FAIL {case.where()}: the case gives files owners, which needs root")
                else:
                    total -= 1
                    print(f"skip {case.where()}: the case gives files owners, which needs root")
                continue
            problems = run_case(args.binary, case)
            if problems:
                failed += 1
                print(f"FAIL {case.where()}")
                for p in problems:
                    print("    " + p)
    print(f"{total - failed} of {total} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
