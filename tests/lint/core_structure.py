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
- No file of src/ includes <string> or <vector>: the core has no heap, and
  the hosted backends call the C library, never the C++ library's
  containers; helpers that only tests use live in tests/support/.
- The OS backends of the hosted builds (platform/posix, platform/win32) are
  only the OS seam: a rule of the program that the two share is written once,
  in the core or in platform/emulated, and the code of posix/ and win32/
  (their comments aside) shows none of the rules below.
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


# A rule of the program, as its code shows it, and where it is written once.
BACKEND_RULES = [
    (r'"[^"\n]*TEMPORAX: ', "the message prefix (MessagePrefix, in the facade)"),
    (r"TEMPORAX_NESTING", "the nesting of ! runs (platform/emulated/child_run)"),
    (r"COMSPEC", "COMSPEC, which the core looks up once (envblock/own_var)"),
    (r"TEMPORAX_NOW", "the fixed clock, which the core reads (moment/fixed_clock; FixedClockVariable)"),
    (r"\bStamp(First|Last)Year\b", "the years of a stamp (platform/emulated/stamp.h)"),
    (r"\^\s*0x40\b", "control bytes shown as ^X (platform/emulated/console.cpp)"),
    (r"0xAC\b|0xA3\b", "the typed not and pound signs (platform/emulated/typed_input)"),
    (r"%\s*400\b", "a second calendar (the core's calendar/)"),
]


def without_comments(text):
    """The text with its // and /* */ comments blanked, strings kept."""
    out = []
    k, n = 0, len(text)
    quote = None
    while k < n:
        c = text[k]
        if quote:
            out.append(c)
            if c == "\\" and k + 1 < n:
                out.append(text[k + 1])
                k += 2
                continue
            if c == quote or c == "\n":
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif text.startswith("//", k):
            while k < n and text[k] != "\n":
                k += 1
            continue
        elif text.startswith("/*", k):
            end = text.find("*/", k + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[k:end]))
            k = end
            continue
        else:
            out.append(c)
        k += 1
    return "".join(out)


def backend_rules(src):
    """Each line of posix/ or win32/ code that shows a rule written elsewhere."""
    problems = []
    for backend in ("platform/posix", "platform/win32"):
        for f in sorted((src / backend).rglob("*")):
            if f.suffix not in (".h", ".cpp"):
                continue
            rel = f.relative_to(src).as_posix()
            code = without_comments(f.read_text(encoding="utf-8"))
            for n, line in enumerate(code.splitlines(), 1):
                for pattern, rule in BACKEND_RULES:
                    if re.search(pattern, line):
                        problems.append(f"{rel}:{n}: {rule} in a backend: {line.strip()}")
    return problems


def main():
    src = pathlib.Path(sys.argv[1])
    problems = backend_rules(src)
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
            if re.match(r"\s*#\s*include\s*<(string|vector)>", line):
                problems.append(f"{rel}:{n}: {line.strip()}: no std::string or std::vector in src/")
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
