#!/usr/bin/env python3
"""The host's session file (TEMPORAX_DOSMEM) at its edges: signals, runs at
the same time, a symbolic link, another user's file, a read-only file, a
lock held too long, a file size limit, and a ! child that uses the session;
and, with standard output and the console on one pipe, the order of what
they show. Each check is run against the program and reads the file
independently.

Two users take part: the one running the test (root) and `nobody`, who
plants links, owns sessions and runs the program with standard input
closed. Run as another user than root, the checks that need two users
report themselves skipped, and fail when CI=true."""

import fcntl
import os
import pwd
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from host_runs import program_env, session_names

BINARY = None


def env_for(session, **more):
    return program_env(TEMPORAX_DOSMEM=session, **more)


names = session_names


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


def two_users(what, problems):
    """Whether the check can run as root and nobody; a skip fails on CI."""
    if os.geteuid() == 0:
        return True
    if os.environ.get("CI") == "true":
        problems.append(f"{what}: needs root to run as a second user, and CI=true")
    else:
        print(f"skip {what}: needs root to run as a second user")
    return False


def as_nobody():
    nobody = pwd.getpwnam("nobody")
    os.setgroups([])
    os.setgid(nobody.pw_gid)
    os.setuid(nobody.pw_uid)


def check_owner(work, problems):
    # Run as root on a file of another user: the file keeps its owner and mode.
    if not two_users("owner", problems):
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


def check_planted_link(work, problems):
    # In a folder that everyone may write (sticky, as /tmp), nobody links the
    # session's name to a file of root's, and to a name root has no file
    # under yet: root's run follows neither, and says which link it refused.
    if not two_users("planted link", problems):
        return
    shared = os.path.join(work, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    precious = os.path.join(work, "precious.txt")
    with open(precious, "wb") as f:
        f.write(b"root's own\n")
    for target in (precious, os.path.join(work, "made-by-link")):
        link = os.path.join(shared, "s.dosmem")
        if os.path.lexists(link):
            os.unlink(link)
        subprocess.run(["ln", "-s", target, link], preexec_fn=as_nobody, check=True)
        p = run(["VPLANTED"], link, cwd=work)
        want = (b" TEMPORAX: the session file " + link.encode() + b" is reached through " + link.encode() +
                b", a symbolic link of another user; it is left as it is\n")
        if p.returncode != 12 or p.stderr != want:
            problems.append(f"planted link to {target}: exit {p.returncode}, console {p.stderr!r}")
        if open(precious, "rb").read() != b"root's own\n" or os.path.exists(os.path.join(work, "made-by-link")):
            problems.append(f"planted link to {target}: the run wrote through it")
    # A link of the user's own, in the same folder, is followed.
    own = os.path.join(shared, "own.dosmem")
    os.symlink(os.path.join(work, "own-target.dosmem"), own)
    p = run(["VOWN"], own, cwd=work)
    if p.returncode != 0 or "OWN" not in names(os.path.join(work, "own-target.dosmem")):
        problems.append(f"own link: exit {p.returncode}, console {p.stderr!r}")


def check_foreign_session(work, problems):
    # A session of another user is refused, as is one that others may write:
    # its variables would override the user's and its !JOB run as them.
    if not two_users("another user's session", problems):
        return
    folder = os.path.join(work, "foreign")
    os.mkdir(folder)
    os.chmod(folder, 0o777)
    # Format 2, which every build reads.
    text = b"temporax-session 2\ndos 5.00\ncapacity 256\nset JOB=touch pwned\n"
    cases = [
        # (owner, mode, who runs, message)
        ("nobody", 0o666, None, b" can be written by others; it is left as it is\n"),
        ("root", 0o644, as_nobody, b" belongs to another user; it is left as it is\n"),
        ("root", 0o620, None, b" can be written by others; it is left as it is\n"),
    ]
    for k, (owner, mode, who, message) in enumerate(cases):
        session = os.path.join(folder, f"s{k}.dosmem")
        with open(session, "wb") as f:
            f.write(text)
        user = pwd.getpwnam(owner)
        os.chown(session, user.pw_uid, user.pw_gid)
        os.chmod(session, mode)
        env = env_for(session, COMSPEC="/bin/sh")
        p = subprocess.run([BINARY, "G8", "!JOB"], env=env, capture_output=True, timeout=60, cwd=folder,
                           preexec_fn=who)
        want = b" TEMPORAX: the session file " + session.encode() + message
        if p.returncode != 12 or p.stderr != want or open(session, "rb").read() != text:
            problems.append(f"{owner}'s session {mode:o}: exit {p.returncode}, console {p.stderr!r}")
        if os.path.exists(os.path.join(folder, "pwned")):
            problems.append(f"{owner}'s session {mode:o}: its !JOB ran")
            os.unlink(os.path.join(folder, "pwned"))


def check_stdin_closed(work, problems):
    # With standard input closed, the session file must not become handle 0:
    # @ then reads no session file as words, O stamps nothing of it.
    if not two_users("standard input closed", problems):
        return
    folder = os.path.join(work, "closed")
    os.mkdir(folder)
    os.chmod(folder, 0o777)
    session = os.path.join(folder, "s.dosmem")
    text = b"temporax-session 2\ndos 5.00\ncapacity 1024\nset N=1\n"
    with open(session, "wb") as f:
        f.write(text)
    nobody = pwd.getpwnam("nobody")
    os.chown(session, nobody.pw_uid, nobody.pw_gid)

    def closed_as_nobody():
        as_nobody()
        os.close(0)

    for words, where in ((["X#+N", "@"], b"RunCommandFile"), (["X#+N", "O"], b"FileStamp")):
        before = os.stat(session).st_mtime_ns
        p = subprocess.run([BINARY] + words, env=env_for(session), stdin=None, capture_output=True, timeout=60,
                           cwd=folder, preexec_fn=closed_as_nobody)
        if (p.returncode != 6 or p.stdout != b"Runtime error 006 at " + where + b".\n"
                or b"standard input: invalid handle" not in p.stderr):
            problems.append(f"standard input closed, {' '.join(words)}: exit {p.returncode}, "
                            f"stdout {p.stdout!r}, console {p.stderr!r}")
        if open(session, "rb").read() != text or os.stat(session).st_mtime_ns != before:
            problems.append(f"standard input closed, {' '.join(words)}: the session file changed")


def check_fifo(work, problems):
    # A FIFO named as the session neither hangs the run nor is read.
    fifo = os.path.join(work, "fifo.dosmem")
    os.mkfifo(fifo)
    try:
        p = run(["VA"], fifo, cwd=work)
    except subprocess.TimeoutExpired:
        problems.append("FIFO: the run hung")
        return
    want = b" TEMPORAX: the session file " + fifo.encode() + b" is not a session file; it is left as it is\n"
    if p.returncode != 12 or p.stderr != want:
        problems.append(f"FIFO: exit {p.returncode}, console {p.stderr!r}")


def check_stale_temporaries(work, problems):
    # A run killed mid-save leaves <session>.XXXXXX; the next save removes
    # it once no run holds it, and keeps one that a live run still writes.
    folder = os.path.join(work, "stale")
    os.mkdir(folder)
    session = os.path.join(folder, "s.dosmem")
    run(["VA"], session, cwd=folder)
    dead = session + ".Ab1xZ9"
    live = session + ".Live00"
    other = session + ".notours"
    for path in (dead, live, other):
        with open(path, "wb") as f:
            f.write(b"temporax-session 3\n")
    with open(live, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        p = run(["VB"], session, cwd=folder)
    left = sorted(os.listdir(folder))
    if p.returncode != 0 or left != sorted(["s.dosmem", os.path.basename(live), os.path.basename(other)]):
        problems.append(f"stale temporary files: exit {p.returncode}, left {left}")


def check_new_session_not_saved(work, problems):
    # A new session whose first save fails leaves no empty file behind.
    folder = os.path.join(work, "unsaved")
    os.mkdir(folder)
    session = os.path.join(folder, "s.dosmem")
    limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))  # noqa: E731
    p = subprocess.run([BINARY, "VA"], env=env_for(session), capture_output=True, preexec_fn=limit, timeout=60)
    left = os.listdir(folder)
    if p.returncode != 12 or left:
        problems.append(f"a new session not saved: exit {p.returncode}, left {left}, console {p.stderr!r}")


def check_durable(work, problems):
    # The save is on the disk when the run ends: the file synced before its
    # rename, the folder synced after it.
    if not shutil.which("strace"):
        if os.environ.get("CI") == "true":
            problems.append("durability: strace is missing, and CI=true")
        else:
            print("skip durability: strace is missing")
        return
    folder = os.path.join(work, "durable")
    os.mkdir(folder)
    session = os.path.join(folder, "s.dosmem")
    trace = os.path.join(work, "durable.trace")
    p = subprocess.run(["strace", "-f", "-o", trace, "-e", "trace=openat,open,fsync,rename,renameat,renameat2",
                        BINARY, "VA"], env=env_for(session), capture_output=True, timeout=60)
    calls = open(trace).read().splitlines()
    renamed = [k for k, c in enumerate(calls) if "rename" in c and "s.dosmem" in c]
    folder_fd = None
    synced = False
    for c in calls[renamed[0] + 1:] if renamed else []:
        m = re.search(r'open(?:at)?\(.*"' + re.escape(folder) + r'".*O_DIRECTORY.*\)\s*=\s*(\d+)', c)
        if m:
            folder_fd = m.group(1)
        if folder_fd is not None and re.search(r"fsync\(" + folder_fd + r"\)\s*=\s*0", c):
            synced = True
    if p.returncode != 0 or not renamed or not synced:
        problems.append(f"durability: exit {p.returncode}, renamed {bool(renamed)}, folder synced after it {synced}")


def check_relative_path(work, problems):
    # A relative TEMPORAX_DOSMEM names one file for a ! child in another
    # folder too.
    folder = os.path.join(work, "relative")
    os.makedirs(os.path.join(folder, "sub"))
    env = env_for("rel.dosmem", COMSPEC="/bin/sh", CHILD=f"cd sub && {BINARY} VINNER")
    p = subprocess.run([BINARY, "VOUTER", "G0", "!CHILD", "G8", "VCHECK"], env=env, capture_output=True,
                       timeout=60, cwd=folder)
    got = names(os.path.join(folder, "rel.dosmem"))
    if p.returncode != 0 or got != ["OUTER", "INNER", "CHECK"] or os.path.exists(os.path.join(folder, "sub", "rel.dosmem")):
        problems.append(f"relative path: exit {p.returncode}, entries {got}, "
                        f"sub has one {os.path.exists(os.path.join(folder, 'sub', 'rel.dosmem'))}")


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
    # SIGTERM while the run waits for the lock ends it at once, by the signal.
    with open(session, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        proc = subprocess.Popen([BINARY, "VC"], env=env_for(session), cwd=work, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        time.sleep(0.5)
        start = time.time()
        proc.send_signal(signal.SIGTERM)
        proc.communicate(timeout=30)
        took = time.time() - start
    if proc.returncode != -signal.SIGTERM or took > 2 or "C" in names(session):
        problems.append(f"busy, then SIGTERM: exit {proc.returncode} after {took:.1f} s")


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
    problems = []
    with tempfile.TemporaryDirectory(prefix="temporax-session-edges-") as work:
        os.chmod(work, 0o755)
        # The build folder may be closed to nobody (a clone in a private
        # folder): every check runs a copy that both users can reach.
        folder = os.path.join(work, "bin")
        os.mkdir(folder)
        BINARY = os.path.join(folder, "temporax")
        shutil.copy2(os.path.abspath(sys.argv[1]), BINARY)
        for check in (check_signals, check_concurrent, check_link, check_owner, check_planted_link,
                      check_foreign_session, check_stdin_closed, check_fifo, check_stale_temporaries,
                      check_new_session_not_saved, check_durable, check_relative_path, check_read_only, check_busy,
                      check_file_size_limit, check_child, check_order):
            check(work, problems)
    for p in problems:
        print("FAIL " + p)
    print("session edges: " + ("ok" if not problems else f"{len(problems)} failed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
