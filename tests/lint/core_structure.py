#!/usr/bin/env python3
"""The program's structure, as the design states it.

- No conditional compilation in the core: both builds run one path; where
  they differ, a platform service chosen at link time does.
- Every #include "..." between the folders of src/ is an edge of the table
  below, and any other edge fails. The core's folders depend one way, along
  the design's arrows (interp -> text -> moment -> calendar -> channels ->
  base and interp -> envblock -> channels), and each may use any folder
  further along its arrows.
- The facade is one-way. platform/dos_services.h declares what a backend
  defines, platform/core_services.h what the core gives the platform; both
  include only base/'s leaf headers (base/text.h, base/exit_codes.h), and
  base/ includes nothing of the program above it, the platform included.
  Every core folder above base/ may use the two headers and the DOS layouts
  (platform/dos_structures.h).
- A backend (platform/dos, posix, win32) includes only the two headers, the
  DOS layouts, base/'s leaf headers and its own headers; posix and win32 also
  the OS-neutral emulation (platform/emulated), which in turn includes only
  what a backend may. No backend includes another core header, nor another
  backend's.
- The include graph between the folders has no cycle, whatever the table
  says: a cycle is reported with the includes that make it.
"""

import pathlib
import re
import sys

CORE = ["base", "channels", "calendar", "moment", "text", "envblock", "interp"]
BACKENDS = ["platform/dos", "platform/posix", "platform/win32"]
FACADE = "platform/dos_services.h"
CORE_SERVICES = "platform/core_services.h"
LAYOUTS = "platform/dos_structures.h"
# The headers of base/ that include nothing of the program: what the facade
# and the backends may read of the core.
BASE_LEAVES = {"base/text.h", "base/exit_codes.h"}

# The design's arrows between the core's folders.
ARROWS = {
    "interp": ["text", "envblock"],
    "text": ["moment"],
    "moment": ["calendar"],
    "calendar": ["channels"],
    "envblock": ["channels"],
    "channels": ["base"],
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
    """The table: for each folder (or platform header), the folders and
    headers it may include, besides its own files."""
    table = {}
    for f in CORE:
        table[f] = below(f)
        if f != "base":
            table[f] |= {FACADE, CORE_SERVICES, LAYOUTS}
    table[FACADE] = set(BASE_LEAVES)
    table[CORE_SERVICES] = set(BASE_LEAVES)
    table[LAYOUTS] = set()
    for b in BACKENDS + ["platform/emulated"]:
        table[b] = {FACADE, CORE_SERVICES, LAYOUTS} | BASE_LEAVES
    for b in ("platform/posix", "platform/win32"):
        table[b].add("platform/emulated")
    return table


def cycles(graph):
    """The strongly connected parts of more than one node of the graph
    (node -> set of nodes), each as a sorted list: every folder cycle."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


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
    if sorted(table) != sorted(CORE + BACKENDS + ["platform/emulated", FACADE, CORE_SERVICES, LAYOUTS]):
        problems.append("the edge table and the folder list disagree")
    folders = {p.relative_to(src).as_posix() for p in src.rglob("*") if p.is_dir()}
    for folder in sorted(folders):
        if folder != "platform" and folder not in table:
            problems.append(f"src/{folder}: a folder the edge table does not know")
    # The include graph between folders, and one include that makes each edge.
    graph = {}
    witness = {}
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
                continue
            if not permits(table, source, target):
                problems.append(f"{rel}:{n}: {source} -> {target} is not an edge of the table")
            if owner(target) != source:
                graph.setdefault(source, set()).add(owner(target))
                witness.setdefault((source, owner(target)), f"{rel}:{n}")
    for part in cycles(graph):
        edges = [f"{a} -> {b} ({witness[(a, b)]})" for a in part for b in sorted(graph.get(a, ())) if b in part]
        problems.append("a folder cycle: " + "; ".join(edges))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
