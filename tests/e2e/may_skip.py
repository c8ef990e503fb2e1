"""A test that cannot run here: a skip (exit code 77, which CTest reports as
skipped), or under CI (CI set, as .ci/run is run) and with
TEMPORAX_REQUIRE_ALL=1 a failure that says what is missing."""

import os

SKIP = 77


def required():
    ci = os.environ.get("CI", "").strip().lower()
    return os.environ.get("TEMPORAX_REQUIRE_ALL") == "1" or ci not in ("", "0", "false", "no")


def skip(reason):
    """Prints the reason; returns the exit code for it."""
    if required():
        print(f"FAILED: {reason}; under CI (or TEMPORAX_REQUIRE_ALL=1) this test must run, not skip")
        return 1
    print(f"SKIPPED: {reason}")
    return SKIP
