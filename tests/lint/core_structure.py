#!/usr/bin/env python3
"""The core's structure, as the design states it: no conditional compilation
in the core (both builds run one path; where they differ, a platform service
chosen at link time does), and no include cycle between its folders
(interp -> moment, text, envblock -> calendar -> base)."""

import itertools
import pathlib
import re
import sys

CORE = ["base", "calendar", "moment", "text", "envblock", "interp"]


def main():
    src = pathlib.Path(sys.argv[1])
    problems = []
    deps = {d: set() for d in CORE}
    for folder in CORE:
        for f in sorted((src / folder).glob("*.*")):
            for n, line in enumerate(f.read_text().splitlines(), 1):
                if re.match(r"\s*#\s*(if|ifdef|ifndef|elif)\b", line):
                    problems.append(f"{f.relative_to(src)}:{n}: conditional compilation in the core: {line.strip()}")
                m = re.match(r'\s*#\s*include\s+"([a-z_]+)/', line)
                if m and m.group(1) in deps and m.group(1) != folder:
                    deps[folder].add(m.group(1))

    def reaches(a, b, seen=()):
        return b in deps[a] or any(reaches(c, b, seen + (a,)) for c in deps[a] if c not in seen)

    for a, b in itertools.combinations(CORE, 2):
        if reaches(a, b) and reaches(b, a):
            problems.append(f"include cycle between {a}/ and {b}/")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
