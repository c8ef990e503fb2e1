#!/usr/bin/env python3
"""Packs temporax-<version>-win64.zip: TEMPORAX.EXE, the manual TEMPORAX.TXT
and the README (as README.TXT, with CR LF line ends, for Notepad), in one
folder named after the archive.

    win64_zip.py OUT.zip temporax.exe TEMPORAX.TXT README.md
"""

import os
import sys
import zipfile


def main():
    out, exe, manual, readme = sys.argv[1:5]
    folder = os.path.basename(out)[: -len(".zip")]
    with open(readme, "rb") as f:
        readme_text = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    # A fixed date for every entry: the same inputs make the same archive.
    when = (2026, 1, 1, 0, 0, 0)
    entries = [("TEMPORAX.EXE", open(exe, "rb").read()), ("TEMPORAX.TXT", open(manual, "rb").read()),
               ("README.TXT", readme_text)]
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
