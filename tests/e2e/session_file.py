"""Reads the session file of the host's emulated DOS memory (TEMPORAX_DOSMEM)
for the end-to-end checks:

  envout      name -> expected value (or None for "absent") of a variable in
              the top-level interpreter's block, as the session file holds it
              after the run; names are compared as stored, and of two entries
              with one name the later counts, as the program reads it
  sessionout  the whole expected text of the session file after the run

The format, read here independently of the program: a first line
"temporax-session 2"; remark lines (empty, or beginning with "#"); one
"dos M.NN" line; one "capacity N" line; and the changes of the session,
"set NAME=value" and "unset NAME", applied in order to the run's process
environment, where "\\\\" is a backslash and "\\xHH" the byte HH. The
older format 1 ("temporax-session 1") holds the whole block in "entry TEXT"
lines.
"""

import os
import re

import cases as table

MAGICS = (b"temporax-session 1", b"temporax-session 2")


def decode_entry(text):
    out = bytearray()
    k = 0
    while k < len(text):
        c = text[k:k + 1]
        if c != b"\\":
            out += c
            k += 1
        elif text[k + 1:k + 2] == b"\\":
            out += b"\\"
            k += 2
        elif re.fullmatch(rb"x[0-9A-Fa-f]{2}", text[k + 1:k + 4]):
            out.append(int(text[k + 2:k + 4], 16))
            k += 4
        else:
            raise ValueError(f"bad escape in {text!r}")
    return bytes(out)


def parse(data):
    """The session as a dict: dos (major, minor), capacity, entries (bytes)."""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    lines = [l[:-1] if l.endswith(b"\r") else l for l in lines]
    if not lines or lines[0] not in MAGICS:
        raise ValueError("no temporax-session line")
    whole = lines[0] == MAGICS[0]
    session = {"entries": [], "changes": [], "whole": whole}
    for line in lines[1:]:
        if not line or line.startswith(b"#"):
            continue
        key, _, rest = line.partition(b" ")
        if key == b"entry" and whole:
            session["entries"].append(decode_entry(rest))
        elif key in (b"set", b"unset") and not whole:
            session["changes"].append((key == b"set", decode_entry(rest)))
        elif key == b"dos":
            m = re.fullmatch(rb"(\d{1,3})\.(\d\d)", rest)
            if not m or "dos" in session:
                raise ValueError(f"bad dos line {line!r}")
            session["dos"] = (int(m.group(1)), int(m.group(2)))
        elif key == b"capacity":
            if not re.fullmatch(rb"\d{1,5}", rest) or "capacity" in session:
                raise ValueError(f"bad capacity line {line!r}")
            session["capacity"] = int(rest)
        else:
            raise ValueError(f"unknown line {line!r}")
    if "dos" not in session or "capacity" not in session:
        raise ValueError("no dos or capacity line")
    sets = [t for is_set, t in session["changes"] if is_set]
    used = sum(len(e) + 1 for e in (session["entries"] if whole else sets)) + 1
    if used > session["capacity"]:
        raise ValueError(f"entries take {used} bytes, capacity {session['capacity']}")
    return session


def lookup(entries, name):
    prefix = table.latin1(name) + b"="
    found = None
    for e in entries:
        if e.startswith(prefix):
            found = e[len(prefix):]
    return found


def block(session, process):
    """The top-level block the session gives: format 1 holds it whole; format 2
    applies its changes to the process environment (a dict of bytes)."""
    if session["whole"]:
        return session["entries"]
    entries = [k + b"=" + v for k, v in process.items()]
    for is_set, text in session["changes"]:
        name = text.split(b"=", 1)[0] if is_set else text
        entries = [e for e in entries if e.split(b"=", 1)[0] != name]
        if is_set:
            entries.append(text)
    return entries


def check(path, case, process=None):
    problems = []
    data = open(path, "rb").read() if os.path.exists(path) else None
    want_text = case.get("sessionout")
    if want_text is not None and data != table.latin1(want_text):
        problems.append(f"session file: got {data!r}, want {table.latin1(want_text)!r}")
    envout = case.get("envout")
    if envout is not None:
        if data is None:
            return problems + ["session file: not written"]
        try:
            session = parse(data)
        except ValueError as e:
            return problems + [f"session file: cannot read it: {e}"]
        for name, want in envout.items():
            got = lookup(block(session, process or {}), name)
            want_bytes = None if want is None else table.latin1(want)
            if got != want_bytes:
                problems.append(f"variable {name}: got {got!r}, want {want_bytes!r}")
    return problems
