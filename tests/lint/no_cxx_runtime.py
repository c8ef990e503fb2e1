#!/usr/bin/env python3
"""The hosted programs run on the C library alone: no member of the C++
runtime (libstdc++, libsupc++) or of libgcc_s/libgcc_eh, the unwinder that
exceptions need, may be linked into them, and a dynamically linked build needs
no shared library beyond libc and defines no dynamic symbol of its own: a
name it exported (such as a stand-in for a C library function) would be the
one that libc and every library loaded beside it call. Each argument is a
linker map (*.map), read for the archive members the link took (the static
program's takes members of musl's libc.a alone; the glibc twin's names no
archive member of libstdc++), or an ELF program, read for its NEEDED
entries."""

import re
import subprocess
import sys

# The C++ run-time libraries, and the shared unwinder that exceptions need.
CXX_RUNTIME = re.compile(r"lib(stdc\+\+|supc\+\+|gcc_s)[^/\s()]*\.(a|so|dll\.a)$")
# The static unwinder: glibc's static build takes it for its cleanup of
# cancelled threads, as it does in any static C program (musl's takes none);
# only a member that our code (or the C++ library) asks for counts.
UNWINDER = re.compile(r"libgcc_eh\.a$")
MEMBER = re.compile(r"^(\S+\.a)\(([^)]+)\)$")
ASKED_BY = re.compile(r"^\s+(\S+?)(?:\(([^)]+)\))?\s+\((\S+)\)$")


def check_map(path):
    """The archive members the link took and what asked for each, from the
    map's first section, which GNU ld writes as pairs of lines."""
    problems = []
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for k, line in enumerate(lines):
        if line.startswith(("Discarded input sections", "Memory Configuration", "Allocating common symbols")):
            break
        m = MEMBER.match(line)
        if not m or k + 1 >= len(lines):
            continue
        archive = m.group(1)
        asked = ASKED_BY.match(lines[k + 1])
        by = asked.group(1) if asked else "?"
        if CXX_RUNTIME.search(archive):
            problems.append(f"{line} (for {lines[k + 1].strip()})")
        elif UNWINDER.search(archive) and not re.search(r"lib(c|gcc_eh)\.a$", by):
            problems.append(f"{line} (for {lines[k + 1].strip()})")
    return problems


def check_elf(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    problems = [f"needs {n}" for n in needed if not re.match(r"(libc|ld-linux[-\w]*)\.so", n)]
    if needed:
        # A copy relocation (environ) is defined in the program but names the
        # library's version; anything without a version is the program's own.
        syms = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True,
                              check=True).stdout
        for line in syms.splitlines():
            fields = line.split()
            if len(fields) == 3 and "@" not in fields[2]:
                problems.append(f"exports {fields[2]} ({fields[1]})")
    return problems


def main():
    failed = False
    for path in sys.argv[1:]:
        problems = check_map(path) if path.endswith(".map") else check_elf(path)
        for p in problems[:20]:
            print(f"{path}: {p}")
        if problems:
            print(f"{path}: {len(problems)} problems (C++ runtime pieces linked, other libraries, own exports)")
            failed = True
        else:
            print(f"{path}: C library only")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
