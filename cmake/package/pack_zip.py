#!/usr/bin/env python3
"""Packs a zip of the given files, the same bytes from the same inputs.

    pack_zip.py OUT.zip YYYY-MM-DD NAME=FILE...

Each NAME=FILE puts FILE into the archive as NAME, deflated and stamped
with the date given (midnight), in the order given. The archive is written
to a seekable file, so that every local header carries its entry's sizes
and CRC itself: FreeDOS's installer walks the local headers and refuses an
entry whose sizes follow its data in a descriptor (general-purpose bit 3).
"""

import os
import sys
import zipfile


def main():
    out, date, *entries = sys.argv[1:]
    when = tuple(int(part) for part in date.split("-")) + (0, 0, 0)
    temp = out + ".part"
    with zipfile.ZipFile(temp, "w") as z:
        for entry in entries:
            name, source = entry.split("=", 1)
            info = zipfile.ZipInfo(name, when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            with open(source, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(temp, out)


if __name__ == "__main__":
    sys.exit(main())
