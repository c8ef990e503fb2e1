"""Reads the session file of the host's emulated DOS memory (TEMPORAX_DOSMEM)
for the end-to-end checks:

  envout      name -> expected value (or None for "absent") of a variable in
              the top-level interpreter's block, as the session file holds it
              after the run; names are compared as stored, and of two entries
              with one name the later counts, as the program reads it
  sessionout  the whole expected text of the session file after the run

The format, read here independently of the program: a first line
"temporax-session 3" (or "temporax-session 2", 1.0.0's, which needs no end
line); remark lines (empty, only spaces, or beginning with "#"); one
"dos M.NN" line; one "capacity N" line; the changes of the session,
"set NAME=value" and "unset NAME", applied in order to the run's process
environment, where "\\\\" is a backslash and "\\xHH" the byte HH; and, in
format 3, "end" as the last line. No zero byte stands anywhere, raw or
escaped.
"""

import os
import re

import cases as table

MAGICS = (b"temporax-session 2", b"temporax-session 3")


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
    """The session as a dict: dos (major, minor), capacity, changes."""
    if b"\0" in data:
        raise ValueError("a zero byte in the file")
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    lines = [l[:-1] if l.endswith(b"\r") else l for l in lines]
    if not lines or lines[0] not in MAGICS:
        raise ValueError("no temporax-session line")
    session = {"changes": [], "ended": False}
    for line in lines[1:]:
        if not line.strip(b" ") or line.startswith(b"#"):
            continue
        if session["ended"]:
            raise ValueError(f"a line after the end line: {line!r}")
        key, _, rest = line.partition(b" ")
        if key in (b"set", b"unset"):
            text = decode_entry(rest)
            if not text or b"\0" in text:
                raise ValueError(f"an empty entry or a zero byte in {line!r}")
            if key == b"set" and not re.fullmatch(rb"[^=]+=.*", text, re.S):
                raise ValueError(f"a set line without NAME=: {line!r}")
            if key == b"unset" and b"=" in text:
                raise ValueError(f"an unset line with =: {line!r}")
            session["changes"].append((key == b"set", text))
        elif key == b"dos":
            m = re.fullmatch(rb"(\d{1,3})\.(\d\d)", rest)
            if not m or "dos" in session:
                raise ValueError(f"bad dos line {line!r}")
            session["dos"] = (int(m.group(1)), int(m.group(2)))
        elif key == b"capacity":
            if not re.fullmatch(rb"\d{1,5}", rest) or "capacity" in session:
                raise ValueError(f"bad capacity line {line!r}")
            session["capacity"] = int(rest)
        elif line == b"end":
            session["ended"] = True
        else:
            raise ValueError(f"unknown line {line!r}")
    if lines[0] == MAGICS[1] and not session["ended"]:
        raise ValueError("no end line: the file is cut short")
    if "dos" not in session or "capacity" not in session:
        raise ValueError("no dos or capacity line")
    sets = [t for is_set, t in session["changes"] if is_set]
    used = sum(len(e) + 1 for e in sets) + 1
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
    """The top-level block the session gives: its changes applied to the
    process environment (a dict of bytes)."""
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
    # Every file a run writes is one the reader takes.
    if data is not None and data != table.latin1(case.get("session") or ""):
        try:
            parse(data)
        except ValueError as e:
            problems.append(f"session file: the run wrote a file no run can read: {e}")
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
