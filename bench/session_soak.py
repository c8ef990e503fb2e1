#!/usr/bin/env python3
"""A soak of the session file (TEMPORAX_DOSMEM): many writers on one session,
some killed (SIGKILL) or broken (SIGTERM) at random moments, on a small disk
that fills up now and then. Not a timed test: it reports figures and fails
only when an acknowledged write is lost or the session is damaged.

Each writer i runs `temporax F2 VW<i>` (a short value, so that 2,000 names
fit one 32 KiB block). A writer that ends with exit code 0 has acknowledged
its write: W<i> must be in the session at the end. A run killed or broken
acknowledges nothing; a run whose save meets the full disk ends with exit
code 12 ("cannot save"), and must leave the session as it was. No run may
ever find the session damaged, and after a last clean run no temporary file
of a killed run may be left beside it.

The disk is a tmpfs of its own (mounted here and removed at the end; needs
root). Where mount is impossible, a file size limit (ulimit -f) on each
writer stands in for the full disk, and the report says so.

    bench/session_soak.py build/temporax [--writers 2000] [--parallel 50]
"""

import argparse
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import session_file  # noqa: E402

DISK_BYTES = 256 * 1024
# Format 2, which every build reads, so that builds can be compared.
HEADER = b"temporax-session 2\ndos 5.00\ncapacity 32768\n"


def mount_disk(folder):
    """A small tmpfs at folder; False where mount is impossible."""
    p = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={DISK_BYTES},mode=0755", "tmpfs", folder],
                       capture_output=True)
    return p.returncode == 0


def filler(folder, stop, windows):
    """Fills the disk to its last bytes now and then, for a short while."""
    path = os.path.join(folder, "filler")
    rng = random.Random(7)
    while not stop.is_set():
        time.sleep(rng.uniform(0.05, 0.4))
        try:
            with open(path, "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
        except OSError:
            pass
        windows[0] += 1
        time.sleep(rng.uniform(0.02, 0.15))
        try:
            os.unlink(path)
        except OSError:
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--writers", type=int, default=2000)
    ap.add_argument("--parallel", type=int, default=50)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    rng = random.Random(args.seed)

    work = tempfile.mkdtemp(prefix="temporax-soak-")
    disk = os.path.join(work, "disk")
    os.mkdir(disk)
    mounted = mount_disk(disk)
    limit = None
    if not mounted:
        # The same failure for a save, without a disk of its own: a write
        # past 24 KiB fails as on a full disk (EFBIG instead of ENOSPC).
        limit = 24 * 1024
    session = os.path.join(disk, "soak.dosmem")
    with open(session, "wb") as f:
        f.write(HEADER)
    os.chmod(session, 0o600)

    stop = threading.Event()
    windows = [0]
    fill = None
    if mounted:
        fill = threading.Thread(target=filler, args=(disk, stop, windows), daemon=True)
        fill.start()

    env = {"PATH": "/bin:/usr/bin", "TEMPORAX_DOSMEM": session}
    acknowledged, outcomes, problems = set(), {}, []
    started = time.monotonic()

    def preexec():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    def finish(entry):
        i, proc, fate = entry
        out, err = proc.communicate()
        code = proc.returncode
        key = f"{fate}:{code}"
        outcomes[key] = outcomes.get(key, 0) + 1
        if b"is damaged" in err:
            problems.append(f"writer {i} found the session damaged: {err!r}")
        if code == 0:
            if b"Environ Status" in err:
                problems.append(f"writer {i}: the block was full: {err!r}")
            acknowledged.add(f"W{i}")
        elif code == 12 and b"cannot save" not in err and b"in use by another run" not in err:
            problems.append(f"writer {i}: exit 12 with {err!r}")

    # In waves of `parallel` writers started at once, so that they queue for
    # the lock and a signal meets a run waiting, reading, writing or saving.
    for wave in range(0, args.writers, args.parallel):
        running = []
        for i in range(wave, min(wave + args.parallel, args.writers)):
            fate = rng.choices(["plain", "kill", "term"], [70, 15, 15])[0]
            proc = subprocess.Popen([binary, "F2", f"VW{i}"], env=env, cwd=work, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, preexec_fn=preexec if limit is not None else None)
            running.append((i, proc, fate, rng.uniform(0, 0.08)))
        wave_start = time.monotonic()
        for i, proc, fate, delay in sorted(running, key=lambda e: e[3]):
            if fate == "plain":
                continue
            time.sleep(max(0.0, wave_start + delay - time.monotonic()))
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL if fate == "kill" else signal.SIGTERM)
        for i, proc, fate, delay in running:
            finish((i, proc, fate))
    took = time.monotonic() - started
    stop.set()
    if fill is not None:
        fill.join()
    try:
        os.unlink(os.path.join(disk, "filler"))
    except OSError:
        pass

    # A last clean run saves once more, which removes what killed runs left.
    strays_before = [n for n in os.listdir(disk) if n.startswith("soak.dosmem.")]
    last = subprocess.run([binary, "F2", "VLAST"], env=env, cwd=work, capture_output=True)
    strays_after = [n for n in os.listdir(disk) if n.startswith("soak.dosmem.")]
    data = open(session, "rb").read()
    try:
        parsed = session_file.parse(data)
        kept = {t.split(b"=", 1)[0].decode() for is_set, t in parsed["changes"] if is_set}
    except ValueError as e:
        problems.append(f"the session cannot be read: {e}")
        kept = set()
    lost = sorted(acknowledged - kept, key=lambda n: int(n[1:]) if n[1:].isdigit() else -1)
    if last.returncode != 0 or "LAST" not in kept:
        problems.append(f"the last run: exit {last.returncode}, {last.stderr!r}")
    if lost:
        problems.append(f"{len(lost)} acknowledged writes lost: {lost[:10]}")
    if strays_after:
        problems.append(f"temporary files left after a clean save: {strays_after}")

    print(f"session soak: {args.writers} writers, {args.parallel} at a time, {took:.1f} s")
    print("  full disk: " + (f"a {DISK_BYTES // 1024} KiB tmpfs, filled {windows[0]} times" if mounted
                             else f"mount impossible; a file size limit of {limit} bytes on each writer instead"))
    for key in sorted(outcomes):
        print(f"  {key:10} {outcomes[key]:5}   (signal sent : exit code)")
    print(f"  acknowledged {len(acknowledged)}, kept {len(kept & acknowledged)}, lost {len(lost)}; "
          f"kept without acknowledgement {len(kept - acknowledged - {'LAST'})}")
    print(f"  temporary files of killed runs: {len(strays_before)} before the last save, {len(strays_after)} after")
    print(f"  session file: {len(data)} bytes, {len(kept)} variables")
    for p in problems:
        print("FAIL " + p)

    if mounted:
        subprocess.run(["umount", disk])
    shutil.rmtree(work, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
