#!/usr/bin/env python3
"""Writes cmake/hot_text.ld: the code that the main job's runs execute,
placed first in the static program, with the constants after it.

The kernel maps a program's code 64 KiB at a time around the page a run
first touches, and a run's peak memory counts every page so mapped: with
the code of a run spread over the whole program, each run maps all of it.
Placed first, the code of the runs measured here lies in the first 64 KiB
with the ELF headers, which every run maps anyway.

  scripts/hot_text.py BUILD    (BUILD holds the static temporax and its
                                link map, temporax.map)

The runs are the main job's forms, P and V (an empty session and one of 20
variables), and a command file of T, D and P lines, each under callgrind,
which names every function executed; the link map says in which input
section each one lies. Run it again when the code changes: a function that
is not listed still links, after the listed ones, where it costs a run that
executes it a second window of code."""

import bisect
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import exit_stop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "cmake", "hot_text.ld")


def session(path, entries):
    with open(path, "w") as f:
        f.write("temporax-session 2\ndos 5.00\ncapacity 32768\n" + "".join(f"set {e}\n" for e in entries))


def runs(program, work):
    empty, twenty = os.path.join(work, "EMPTY.SES"), os.path.join(work, "TWENTY.SES")
    session(empty, [])
    session(twenty, [f"VAR{k:02d}=2006-04-29T12:34:56" for k in range(1, 21)])
    lines = os.path.join(work, "LINES.CMD")
    with open(lines, "wb") as f:
        f.write(b"T2006-04-29T12:34:56 P\r\nD1 P\r\nT2006-04-29T12:34:56 D1 F1 PYESTERDAY\r\n")
    # The V runs find the session as they leave it, as most runs of a day
    # do (a run that saves pays for the disk far more than for its code):
    # each session takes the value once before.
    for path in (empty, twenty):
        subprocess.run([program, "D1", "F1", "VYESTERDAY"], env=dict(os.environ, TEMPORAX_DOSMEM=path), check=True)
    # A zone named in TZ is read as a zone file (the C library is handed
    # its path), which no TZ does not ask.
    return [({}, [program, "D1", "F1", "PYESTERDAY"]),
            ({"TZ": "America/New_York", "LANG": "C.UTF-8"}, [program, "D1", "F1", "PYESTERDAY"]),
            ({"TEMPORAX_DOSMEM": empty}, [program, "D1", "F1", "VYESTERDAY"]),
            ({"TEMPORAX_DOSMEM": twenty}, [program, "D1", "F1", "VYESTERDAY"]),
            ({}, [program, "@" + lines])]


def executed(program, work):
    """The addresses of the instructions the runs execute, as callgrind
    lists them (each instruction's own address, uncompressed)."""
    found = set()
    out = os.path.join(work, "callgrind.out")
    for settings, argv in runs(program, work):
        subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no",
                        f"--callgrind-out-file={out}"] + argv,
                       env=dict(os.environ, **settings), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=work, check=True)
        with open(out) as f:
            for line in f:
                m = re.match(r"(0x[0-9a-f]+) ", line)
                if m:
                    found.add(int(m.group(1), 16))
    return found


def pages_at_exit(argv, env, work):
    """The pages of the process's memory present when it exits, by address."""
    def present(pid):
        pages = set()
        with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for line in maps:
                start, end = (int(x, 16) for x in line.split()[0].split("-"))
                if start >= 1 << 40:
                    continue
                for page in range(start, end, 4096):
                    pagemap.seek(page // 4096 * 8)
                    if struct.unpack("<Q", pagemap.read(8))[0] >> 63:
                        pages.add(page)
        return pages
    return exit_stop.at_exit(argv, work, env, present) or set()


def touched(program, work):
    """The pages of data the runs touch."""
    pages = set()
    for settings, argv in runs(program, work):
        pages |= pages_at_exit(argv, settings, work)
    return pages


def input_sections(map_file, kind=r"\.text"):
    """The input sections of the link of one kind: (start, size, section,
    file)."""
    with open(map_file) as f:
        text = f.read()
    text = text[text.index("Linker script and memory map"):]
    out = []
    for m in re.finditer(r"^ (" + kind + r"[^\s]*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", text, re.M):
        start, size = int(m.group(2), 16), int(m.group(3), 16)
        if start and size:
            out.append((start, size, m.group(1), m.group(4)))
    return out


def rule(section, file):
    """A line of the script that takes this input section, and only it
    where the name is its own."""
    member = re.search(r"\(([^()]+)\)$", file)
    if section == ".text" or section.startswith(".text.unlikely") or section.startswith(".text.startup"):
        # A section every object has: named by its file.
        if member:
            return f"*{os.path.basename(file[:file.rindex('(')])}:{member.group(1)}({section})"
        return f"*{os.path.basename(file)}({section})"
    return f"*({section})"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "temporax")
    sections = input_sections(os.path.join(build, "temporax.map"))
    with tempfile.TemporaryDirectory() as work:
        starts = executed(program, work)
        pages = touched(program, work)
    # The large buffers the runs touch, the standard output's first: right
    # after the small variables, where the first lines of output share their
    # page, and the rest from the smallest up, so that where each starts (all
    # that most runs touch of it) lies in the first page table of the data.
    data = []
    for start, length, section, file in sorted(input_sections(os.path.join(build, "temporax.map"), r"\.lbss")):
        if any(start <= page + 4095 and page < start + length for page in pages):
            data.append((length, f"*({section})"))
    data = [r for _, r in sorted(data, key=lambda d: ("OutBytes" not in d[1], d[0]))]
    starts = sorted(starts)
    rules, size = [], 0
    for start, length, section, file in sorted(sections):
        k = bisect.bisect_left(starts, start)
        if k < len(starts) and starts[k] < start + length:
            r = rule(section, file)
            if r not in rules:
                rules.append(r)
                size += length
    # The last system call of a run, exit_group, ends the process before
    # callgrind counts the block that makes it.
    for section in (".text._exit", ".text._Exit"):
        if f"*({section})" not in rules:
            rules.append(f"*({section})")
    body = "\n".join(f"    {r}" for r in rules)
    out_data = "\n".join(f"    {r}" for r in data if "OutBytes" in r)
    hot_data = "\n".join(f"    {r}" for r in data if "OutBytes" not in r)
    script = f"""/* The code that the main job's runs execute, first in the static program,
   then the constants: written by scripts/hot_text.py, which says why ({size} bytes
   of code when it was written). */
SECTIONS
{{
  .text.run :
  {{
{body}
  }}
  .rodata.run :
  {{
    *(.rodata .rodata.* .gnu.linkonce.r.*)
  }}
  /* A page apart: the rest of the code is a mapping of its own, which the
     kernel's mapping around a run's first touch does not reach into. */
  . = ALIGN(CONSTANT(MAXPAGESIZE)) + CONSTANT(MAXPAGESIZE);
}}
INSERT BEFORE .text;

/* The data on a page of its own, so that the variables every run writes
   start at its top and fill as few pages as they can. */
SECTIONS
{{
  . = ALIGN(CONSTANT(MAXPAGESIZE));
}}
INSERT BEFORE .tdata;

/* The large buffers that the same runs touch, first among the large data:
   the standard output's right after the small variables (it is not
   page-aligned), the rest each on its own pages. */
SECTIONS
{{
  .lbss.out (NOLOAD) :
  {{
{out_data}
  }}
  .lbss.run (NOLOAD) :
  {{
{hot_data}
  }}
}}
INSERT AFTER .bss;
"""
    # Written only when it changes: the link depends on it, and a new date
    # alone would link the program again.
    old = open(OUT).read() if os.path.exists(OUT) else None
    if script != old:
        with open(OUT, "w") as f:
            f.write(script)
    print(f"{len(rules)} sections, {size} bytes of code -> {os.path.relpath(OUT)}")


if __name__ == "__main__":
    main()
