#!/usr/bin/env python3
"""The static program's sscanf (src/platform/posix/tz_scan.cpp) does only the
directives that the C library's time-zone code uses. This reads the static
link's map for the C library members it took, finds those that call sscanf,
and fails on any scanf format in them that asks for more, as a newer C library
might: the substitute would then read it as a matching failure, silently.

usage: scanf_formats.py temporax.map"""

import os
import re
import subprocess
import sys
import tempfile

MEMBER = re.compile(r"^(\S+/libc\.a)\(([^)]+)\)$", re.M)
# What tz_scan.cpp does: white space, literal characters, %%, and %n, %u, %d
# with or without h.
DIRECTIVE = re.compile(r"%(h?[nud]|%)")


def strings(archive, member):
    """The constant strings of one archive member (its .rodata.str sections)."""
    with tempfile.TemporaryDirectory() as tmp:
        obj = os.path.join(tmp, member)
        with open(obj, "wb") as f:
            f.write(subprocess.run(["ar", "p", archive, member], capture_output=True, check=True).stdout)
        sections = subprocess.run(["readelf", "-W", "-S", obj], capture_output=True, text=True, check=True).stdout
        found = []
        for name in sorted(set(re.findall(r"\s(\.rodata\.str[\w.]*)\s", sections))):
            dump = subprocess.run(["readelf", "-p", name, obj], capture_output=True, text=True, check=True).stdout
            found += re.findall(r"^\s+\[\s*[0-9a-f]+\]\s\s(.*)$", dump, re.M)
        return found


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = text[:text.find("Discarded input sections")]
    members = sorted(set(MEMBER.findall(text)))
    if not members:
        sys.exit(f"{sys.argv[1]}: no C library member in the map: not a static link's map?")
    problems, callers = [], []
    calling = {}
    for archive in {a for a, _ in members}:
        listing = subprocess.run(["nm", "-A", "-u", archive], capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            if re.search(r"\sU (__isoc99_sscanf|sscanf)$", line):
                calling.setdefault(archive, set()).add(line.split(":")[1])
    for archive, member in members:
        if member not in calling.get(archive, ()):
            continue
        callers.append(member)
        for s in strings(archive, member):
            if "%" in DIRECTIVE.sub("", s):
                problems.append(f"{member}: format {s!r} asks for more than tz_scan.cpp does")
    if not callers:
        problems.append("no C library member calls sscanf: is tz_scan.cpp still needed?")
    for p in problems:
        print(p)
    print(f"scanf formats: {len(callers)} callers ({', '.join(callers)}); "
          f"{0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
