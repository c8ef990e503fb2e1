"""A process looked at as it exits: run under ptrace and held at its exit
stop, where its memory is still mapped, for bench.py (the exact peak
resident size) and scripts/hot_text.py (the pages a run touched)."""

import ctypes
import os

PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 0x40, 6


def at_exit(argv, cwd, env, look):
    """Runs argv in cwd, with env added to the environment and standard
    input and output /dev/null, and returns what look(pid) returns at its
    exit stop (None if it never got there)."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            libc.ptrace(PTRACE_TRACEME, 0, None, None)
            os.execvpe(argv[0], argv, dict(os.environ, **(env or {})))
        finally:
            os._exit(127)
    seen = None
    os.waitpid(pid, 0)  # stopped at its exec
    libc.ptrace(PTRACE_SETOPTIONS, pid, None, ctypes.c_void_p(PTRACE_O_TRACEEXIT))
    libc.ptrace(PTRACE_CONT, pid, None, None)
    while True:
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            return seen
        signal = 0
        if status >> 8 == (5 | PTRACE_EVENT_EXIT << 8):  # SIGTRAP, at its exit
            seen = look(pid)
        elif os.WIFSTOPPED(status) and os.WSTOPSIG(status) != 5:
            signal = os.WSTOPSIG(status)  # a signal of its own: hand it on
        libc.ptrace(PTRACE_CONT, pid, None, ctypes.c_void_p(signal))
