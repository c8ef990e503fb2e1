"""What the host's own run tests share: the environment a run of the program
gets, and the names a session file sets."""

import os


def program_env(**extra):
    """A small environment of its own for one run: PATH, the sanitizers'
    options when set, and the given variables."""
    env = {"PATH": os.environ.get("PATH", "/bin")}
    for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if k in os.environ:
            env[k] = os.environ[k]
    env.update(extra)
    return env


def session_names(path):
    """The names the session file sets, in order; none when it is absent."""
    if not os.path.exists(path):
        return []
    return [line[4:].split("=", 1)[0] for line in open(path, encoding="latin-1").read().splitlines()
            if line.startswith("set ")]
