#!/usr/bin/env python3
"""Packs temporax-<version>-win64.zip: TEMPORAX.EXE, the manual TEMPORAX.TXT,
the user's part of the README (as README.TXT) and the licence (LICENSE.TXT),
in one folder named after the archive, every entry dated the release date.

    win64_zip.py OUT.zip YYYY-MM-DD temporax.exe TEMPORAX.TXT README.md LICENSE

The texts are for Notepad: CR LF line ends, and UTF-8 with its byte order
mark, which Windows editors take as the sign of UTF-8. The manual is
written in code page 437 for DOS; here it is turned into UTF-8, so that its
not sign and pound sign show as themselves. The zip is written by the same
writer as the FreeDOS package (cmake/package/pack_zip.py).
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "package"))
from pack_zip import read, write_zip  # noqa: E402

BOM = b"\xef\xbb\xbf"

# The README's sections by whom they are for: a user of the program gets the
# first (with the title and the lines before the first section), someone who
# builds, tests or packages it the second. Every section is one or the other
# (the test win64_zip holds the README to these lists).
USER_SECTIONS = ["What it does", "Everyday uses", "On the host", "The DOS memory on the host",
                 "On Windows"]
BUILDER_SECTIONS = ["The two commands", "Building and testing TEMPORAX.COM", "The DOS machines",
                    "The manual, the manual page", "Installing, and the packages", "For distributions",
                    "Benchmarks"]


def sections(text):
    """[(title or None for the lines before the first, text)] of a README."""
    parts = re.split(r"(?m)^(?=## )", text)
    return [(re.match(r"## (.*)", p).group(1) if p.startswith("## ") else None, p) for p in parts]


def is_of(title, prefixes):
    return any(title.startswith(p) for p in prefixes)


def user_part(text):
    """The README as a user reads it: the sections for users, in order."""
    kept = "".join(p for title, p in sections(text) if title is None or is_of(title, USER_SECTIONS))
    return kept.rstrip("\n") + "\n"


def windows_text(text):
    return BOM + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def main():
    out, date, exe, manual, readme, licence = sys.argv[1:7]
    folder = os.path.basename(out)[: -len(".zip")]
    entries = [("TEMPORAX.EXE", read(exe)),
               ("TEMPORAX.TXT", windows_text(read(manual).decode("cp437"))),
               ("README.TXT", windows_text(user_part(read(readme).decode("utf-8")))),
               ("LICENSE.TXT", windows_text(read(licence).decode("utf-8")))]
    write_zip(out, date, [(folder + "/" + name, data) for name, data in entries])


if __name__ == "__main__":
    main()
