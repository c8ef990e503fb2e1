#!/usr/bin/env python3
"""Two builds of temporax.exe from the same sources are the same bytes: a
second build, configured afresh in a folder of its own at another time,
makes the Windows program alone, and it must equal the build's.

    exe_reproducible.py SOURCE build/win64/temporax.exe

The linker writes no time into the PE header (--no-insert-timestamp); a
time or a build folder's path that crept into the file would make the two
differ. Without temporax.exe (no mingw-w64) the test reports itself
skipped (exit code 77), or fails where CI=true.
"""

import os
import subprocess
import sys
import tempfile

SKIP = 77


def main():
    source, exe = sys.argv[1:3]
    if not exe or not os.path.isfile(exe):
        if os.environ.get("CI") == "true":
            print("FAIL: temporax.exe was not built (g++-mingw-w64-x86-64 missing),"
                  " and under CI every test must run")
            return 1
        print("SKIPPED: temporax.exe was not built (Debian's g++-mingw-w64-x86-64 is missing)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="temporax-exe-") as work:
        build = os.path.join(work, "second-build")
        for command in (["cmake", "-S", source, "-B", build, "-DTEMPORAX_TESTS=OFF", "-DTEMPORAX_DOS=OFF",
                         "-DTEMPORAX_BENCH=OFF", "-DTEMPORAX_WINDOWS=ON"],
                        ["cmake", "--build", build, "--target", "temporax_exe", "-j4"]):
            result = subprocess.run(command, capture_output=True)
            if result.returncode != 0:
                print(f"FAIL {' '.join(command)}:\n{result.stdout.decode()}{result.stderr.decode()}")
                return 1
        with open(exe, "rb") as f:
            first = f.read()
        with open(os.path.join(build, "win64", "temporax.exe"), "rb") as f:
            second = f.read()
    if first != second:
        at = next((k for k, (a, b) in enumerate(zip(first, second)) if a != b), min(len(first), len(second)))
        print(f"FAIL the two builds differ: {len(first)} and {len(second)} bytes, first at offset {at:#x}")
        return 1
    print(f"the two builds of temporax.exe are the same {len(first)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
