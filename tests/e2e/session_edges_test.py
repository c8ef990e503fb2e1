#!/usr/bin/env python3
"""The host's session file (TEMPORAX_DOSMEM) at its edges: signals, runs at
the same time, a symbolic link, another user's file, a read-only file, a
lock held too long, a file size limit, and a ! child that uses the session;
and, with standard output and the console on one pipe, the order of what
they show. Each check is run against the program and reads the file
independently."""

import fcntl
import os
import pwd
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

BINARY = None


def env_for(session, **more):
    env = {"PATH": os.environ.get("PATH", "/bin"), "TEMPORAX_DOSMEM": session}
    for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if k in os.environ:
            env[k] = os.environ[k]
    env.update(more)
    return env


def names(session):
    """The names the session sets, in order."""
    if not os.path.exists(session):
        return []
    out = []
    for line in open(session, encoding="latin-1").read().splitlines():
        if line.startswith("set "):
            out.append(line[4:].split("=", 1)[0])
    return out


def run(args, session, **kw):
    return subprocess.run([BINARY] + args, env=env_for(session), capture_output=True, timeout=60, **kw)


def stray_files(folder, keep):
    return sorted(set(os.listdir(folder)) - set(keep))


def check_signals(work, problems):
    # SIGTERM and SIGHUP end the run as Ctrl-C does: the session is saved.
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        session = os.path.join(work, f"sig{int(sig)}.dosmem")
        read_end, write_end = os.pipe()
        proc = subprocess.Popen([BINARY, "VBEFORE", b"\x9c", "VAFTER"], stdin=read_end, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env_for(session), cwd=work)
        os.close(read_end)
        seen = b""
        deadline = time.time() + 20
        while not seen.endswith(b" ? ") and time.time() < deadline:
            if select.select([proc.stderr], [], [], 0.1)[0]:
                chunk = os.read(proc.stderr.fileno(), 100)
                if not chunk:
                    break
                seen += chunk
        proc.send_signal(sig)
        proc.communicate(timeout=10)
        os.close(write_end)
        if proc.returncode != -sig:
            problems.append(f"{sig.name}: exit {proc.returncode}, want the end by {sig.name}")
        if names(session) != ["BEFORE"] and "BEFORE" not in names(session):
            problems.append(f"{sig.name}: session entries {names(session)}, want BEFORE kept")
        if "AFTER" in names(session):
            problems.append(f"{sig.name}: AFTER was written after the break")


def check_concurrent(work, problems):
    # 24 runs started together, each writing its own variable: none is lost.
    session = os.path.join(work, "many.dosmem")
    procs = [subprocess.Popen([BINARY, f"VRUN{i}"], env=env_for(session), stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE) for i in range(24)]
    for p in procs:
        p.wait(timeout=60)
    codes = [p.returncode for p in procs]
    got = [n for n in names(session) if n.startswith("RUN")]
    if codes != [0] * 24 or len(got) != 24:
        problems.append(f"24 runs together: exits {codes}, kept {len(got)} of 24 variables")
    if stray_files(work, [f for f in os.listdir(work) if not f.startswith("many.dosmem.")]) != []:
        problems.append("24 runs together left temporary files")


def check_link(work, problems):
    # A symbolic link stays a link; the target is written.
    target = os.path.join(work, "target.dosmem")
    link = os.path.join(work, "link.dosmem")
    os.symlink("target.dosmem", link)
    p = run(["VLINKED"], link, cwd=work)
    if p.returncode != 0 or not os.path.islink(link) or "LINKED" not in names(target):
        problems.append(f"link: exit {p.returncode}, link kept {os.path.islink(link)}, target {names(target)}")


def check_owner(work, problems):
    # Run as root on a file of another user: the file keeps its owner and mode.
    if os.geteuid() != 0:
        print("skip owner: needs root to run as another user")
        return
    nobody = pwd.getpwnam("nobody")
    session = os.path.join(work, "owned.dosmem")
    run(["VFIRST"], session, cwd=work)
    os.chown(session, nobody.pw_uid, nobody.pw_gid)
    os.chmod(session, 0o640)
    p = run(["VSECOND"], session, cwd=work)
    st = os.stat(session)
    if p.returncode != 0 or (st.st_uid, st.st_gid, st.st_mode & 0o7777) != (nobody.pw_uid, nobody.pw_gid, 0o640):
        problems.append(f"owner: exit {p.returncode}, owner {st.st_uid}:{st.st_gid} mode {st.st_mode & 0o7777:o}")
    if "SECOND" not in names(session):
        problems.append("owner: the second run's write is missing")


def check_read_only(work, problems):
    session = os.path.join(work, "ro.dosmem")
    run(["VA"], session, cwd=work)
    os.chmod(session, 0o444)
    before = open(session, "rb").read()
    p = run(["VB"], session, cwd=work)
    want = b" TEMPORAX: the session file " + session.encode() + b" is read-only; it is left as it is\n"
    if p.returncode != 12 or p.stderr != want or open(session, "rb").read() != before:
        problems.append(f"read-only: exit {p.returncode}, console {p.stderr!r}")


def check_busy(work, problems):
    # A lock that another holds past the wait is exit 12, not a hang.
    session = os.path.join(work, "busy.dosmem")
    run(["VA"], session, cwd=work)
    with open(session, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        start = time.time()
        p = run(["VB"], session, cwd=work)
        took = time.time() - start
    want = b" TEMPORAX: the session file " + session.encode() + b" is in use by another run; it is left as it is\n"
    if p.returncode != 12 or p.stderr != want or "B" in names(session) or not 5 < took < 40:
        problems.append(f"busy: exit {p.returncode} after {took:.1f} s, console {p.stderr!r}")


def check_file_size_limit(work, problems):
    # Beyond ulimit -f a write fails: 101 for standard output, 12 for the
    # session; nothing is left beside the session file.
    folder = os.path.join(work, "limit")
    os.mkdir(folder)
    session = os.path.join(folder, "s.dosmem")
    limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512))  # noqa: E731
    with open(os.path.join(folder, "out"), "wb") as out:
        p = subprocess.run([BINARY] + ["'" + "x" * 70] * 10, env=env_for(session), stdout=out, stderr=subprocess.PIPE,
                           preexec_fn=limit, timeout=60)
    if p.returncode != 101 or b"Runtime error 101" not in p.stderr:
        problems.append(f"file size limit, standard output: exit {p.returncode}, console {p.stderr!r}")
    # Only the session's own changes are saved: enough of them to pass 512 bytes.
    many = ["V" + "LONG_VARIABLE_NAME_%02d" % k for k in range(24)]
    p = subprocess.run([BINARY] + many, env=env_for(session), stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, preexec_fn=limit, timeout=60)
    if p.returncode != 12 or b"cannot save the session file" not in p.stderr:
        problems.append(f"file size limit, session: exit {p.returncode}, console {p.stderr!r}")
    left = stray_files(folder, ["out", "s.dosmem"])
    if left:
        problems.append(f"file size limit left {left}")


def check_child(work, problems):
    # A ! child that is this program again writes the same session, as on
    # DOS (it would wait for the lock, or lose its write to the parent's
    # save); the parent keeps the child's write beside its own.
    session = os.path.join(work, "child.dosmem")
    env = env_for(session, COMSPEC="/bin/sh", CHILD=f"{BINARY} VINNER")
    p = subprocess.run([BINARY, "VOUTER", "G0", "!CHILD", "G8", "VCHECK"], env=env, capture_output=True,
                       timeout=60, cwd=work)
    got = names(session)
    if p.returncode != 0 or not {"OUTER", "INNER", "CHECK"} <= set(got):
        problems.append(f"child: exit {p.returncode}, entries {got}, console {p.stderr!r}")


def check_order(work, problems):
    # Standard output and the console on one pipe (2>&1, or one terminal):
    # what was written before a message shows before it.
    p = subprocess.run([BINARY, "PA", "'x", "9"], env=env_for(os.path.join(work, "order.dosmem")),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    if not p.stdout.startswith(b"SET A=") or not p.stdout.endswith(b"\nx TEMPORAX: 9 = Bad option\n"):
        problems.append(f"order on one pipe: {p.stdout!r}")


def main():
    global BINARY
    BINARY = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory(prefix="temporax-session-edges-") as work:
        os.chmod(work, 0o755)
        for check in (check_signals, check_concurrent, check_link, check_owner, check_read_only, check_busy,
                      check_file_size_limit, check_child, check_order):
            check(work, problems)
    for p in problems:
        print("FAIL " + p)
    print("session edges: " + ("ok" if not problems else f"{len(problems)} failed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
