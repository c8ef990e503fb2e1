#!/usr/bin/env python3
"""Ctrl-C on the host: the run ends with exit code 255 at the break, writes
nothing further, and keeps what it had written into the session, as a DOS
program's writes stay in memory."""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="temporax-break-") as work:
        session = os.path.join(work, "session.dosmem")
        env = {"PATH": os.environ.get("PATH", "/bin"), "TEMPORAX_DOSMEM": session}
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        read_end, write_end = os.pipe()
        # The pause waits on standard input, which never ends here.
        proc = subprocess.Popen([binary, b"VBEFORE", b"\x9c", b"VAFTER", b"PNOW"], stdin=read_end,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=work)
        os.close(read_end)
        # Wait for the prompt, so that the break meets the blocked read.
        seen = b""
        deadline = time.time() + 20
        while not seen.endswith(b" ? ") and time.time() < deadline:
            ready, _, _ = select.select([proc.stderr], [], [], 0.1)
            if ready:
                chunk = os.read(proc.stderr.fileno(), 100)
                if not chunk:
                    break
                seen += chunk
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=10)
        err = seen + err
        os.close(write_end)
        problems = []
        if proc.returncode != 255:
            problems.append(f"exit {proc.returncode}, want 255")
        if out != b"":
            problems.append(f"standard output {out!r}, want nothing")
        if err != b" TEMPORAX: \x9c ? ":
            problems.append(f"console {err!r}, want the prompt alone")
        text = open(session, encoding="latin-1").read() if os.path.exists(session) else ""
        names = [line.split("=")[0] for line in text.splitlines() if line.startswith("set ")]
        if "set BEFORE" not in names or "set AFTER" in names:
            problems.append(f"session entries {names}, want BEFORE and not AFTER")
        for p in problems:
            print("FAIL " + p)
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
