#!/usr/bin/env python3
"""The zip writer of every package (TEMPORAX.ZIP, its SOURCES.ZIP and the
Windows zip): the same bytes from the same inputs.

    pack_zip.py OUT.zip YYYY-MM-DD NAME=FILE...
    pack_zip.py OUT.zip YYYY-MM-DD --root DIR PATH...

Each NAME=FILE puts FILE into the archive as NAME; with --root, each PATH
(relative to DIR) is put in under its own path. Every entry is deflated and
stamped with the date given (midnight: the release date), in the order
given, with the DOS attributes of a plain file. The archive is written to a
seekable file, so that every local header carries its entry's sizes and CRC
itself: FreeDOS's installer walks the local headers and refuses an entry
whose sizes follow its data in a descriptor (general-purpose bit 3).
"""

import os
import sys
import zipfile


def write_zip(out, date, entries):
    """Writes the zip out of entries, [(name, bytes)], each dated date
    ("YYYY-MM-DD")."""
    when = tuple(int(part) for part in date.split("-")) + (0, 0, 0)
    temp = out + ".part"
    with zipfile.ZipFile(temp, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            z.writestr(info, data, compresslevel=9)
    os.replace(temp, out)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    out, date, *rest = sys.argv[1:]
    if rest[:1] == ["--root"]:
        root = rest[1]
        entries = [(path, read(os.path.join(root, path))) for path in rest[2:]]
    else:
        entries = [(name, read(source)) for name, source in (entry.split("=", 1) for entry in rest)]
    write_zip(out, date, entries)


if __name__ == "__main__":
    sys.exit(main())
