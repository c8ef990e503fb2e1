#!/usr/bin/env python3
"""The program's structure, as the design states it.

- No conditional compilation in the core: both builds run one path; where
  they differ, a platform service chosen at link time does.
- Every #include "..." between the folders of src/ is an edge of the table
  below, and any other edge fails. The core's folders depend one way, along
  the design's arrows (interp -> text -> moment -> calendar -> base and
  interp -> envblock -> base), and each may use any folder further along its
  arrows; every folder of the core may use the facade
  (platform/dos_services.h) and the DOS layouts (platform/dos_structures.h).
  A backend (platform/dos, posix, win32) includes only the facade, the DOS
  layouts and its own headers; posix and win32 also the OS-neutral emulation
  (platform/emulated), which in turn includes only the facade and the
  layouts. No backend includes a core header, nor another backend's.
"""

import pathlib
import re
import sys

CORE = ["base", "calendar", "moment", "text", "envblock", "interp"]
BACKENDS = ["platform/dos", "platform/posix", "platform/win32"]
FACADE = "platform/dos_services.h"
LAYOUTS = "platform/dos_structures.h"

# The design's arrows between the core's folders.
ARROWS = {
    "interp": ["text", "envblock"],
    "text": ["moment"],
    "moment": ["calendar"],
    "calendar": ["base"],
    "envblock": ["base"],
    "base": [],
}


def below(folder):
    """Every folder that the arrows reach from folder."""
    seen = set()
    todo = list(ARROWS[folder])
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(ARROWS[f])
    return seen


def allowed_edges():
    """The table: for each folder (or the two platform headers), the folders
    and headers it may include, besides its own files."""
    table = {}
    for f in CORE:
        table[f] = below(f) | {FACADE, LAYOUTS}
    # The facade's own types are the core's texts.
    table[FACADE] = {"base/text.h"}
    table[LAYOUTS] = set()
    for b in BACKENDS:
        table[b] = {FACADE, LAYOUTS}
    for b in ("platform/posix", "platform/win32"):
        table[b].add("platform/emulated")
    table["platform/emulated"] = {FACADE, LAYOUTS}
    return table


def owner(relpath):
    """The folder (or platform header) that a path under src/ belongs to."""
    parts = relpath.split("/")
    if parts[0] == "platform":
        if len(parts) == 2:
            return relpath
        return "platform/" + parts[1]
    return parts[0]


def permits(table, source, target):
    if owner(target) == source:
        return True
    rules = table.get(source, set())
    return target in rules or owner(target) in rules


def main():
    src = pathlib.Path(sys.argv[1])
    problems = []
    table = allowed_edges()
    if sorted(table) != sorted(CORE + BACKENDS + ["platform/emulated", FACADE, LAYOUTS]):
        problems.append("the edge table and the folder list disagree")
    folders = {p.relative_to(src).as_posix() for p in src.rglob("*") if p.is_dir()}
    for folder in sorted(folders):
        if folder != "platform" and folder not in table:
            problems.append(f"src/{folder}: a folder the edge table does not know")
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        rel = f.relative_to(src).as_posix()
        source = owner(rel)
        for n, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
            if source in CORE and re.match(r"\s*#\s*(if|ifdef|ifndef|elif)\b", line):
                problems.append(f"{rel}:{n}: conditional compilation in the core: {line.strip()}")
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            target = m.group(1)
            if "/" not in target:
                # The version header that the build generates, for --help and
                # --version on the hosted builds.
                if not (source in ("platform/posix", "platform/win32") and target == "temporax_version.h"):
                    problems.append(f"{rel}:{n}: includes {target}, which is no file of src/")
                continue
            if not (src / target).is_file():
                problems.append(f"{rel}:{n}: includes {target}, which does not exist")
            elif not permits(table, source, target):
                problems.append(f"{rel}:{n}: {source} -> {target} is not an edge of the table")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
