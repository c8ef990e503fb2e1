#!/usr/bin/env python3
"""Packs temporax-<version>-win64.zip: TEMPORAX.EXE, the manual TEMPORAX.TXT,
the README (as README.TXT) and the licence (LICENSE.TXT), in one folder named
after the archive.

    win64_zip.py OUT.zip temporax.exe TEMPORAX.TXT README.md LICENSE

The texts are for Notepad: CR LF line ends, and UTF-8 with its byte order
mark, which Windows editors take as the sign of UTF-8. The manual is
written in code page 437 for DOS; here it is turned into UTF-8, so that its
not sign and pound sign show as themselves.
"""

import os
import sys
import zipfile

BOM = b"\xef\xbb\xbf"


def windows_text(text):
    return BOM + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    out, exe, manual, readme, licence = sys.argv[1:6]
    folder = os.path.basename(out)[: -len(".zip")]
    # A fixed date for every entry: the same inputs make the same archive.
    when = (2026, 1, 1, 0, 0, 0)
    entries = [("TEMPORAX.EXE", read(exe)),
               ("TEMPORAX.TXT", windows_text(read(manual).decode("cp437"))),
               ("README.TXT", windows_text(read(readme).decode("utf-8"))),
               ("LICENSE.TXT", windows_text(read(licence).decode("utf-8")))]
    temp = out + ".part"
    with zipfile.ZipFile(temp, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(folder + "/" + name, when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    os.replace(temp, out)


if __name__ == "__main__":
    main()
