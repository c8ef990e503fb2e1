#!/usr/bin/env python3
"""Packs temporax-<version>-win64.zip with scripts/win64_zip.py, as the
target win64_zip does, and checks it: one folder named after the archive
holding TEMPORAX.EXE (the built program, a 64-bit Windows executable),
TEMPORAX.TXT (the manual, turned from code page 437 into UTF-8), README.TXT
(the README) and LICENSE.TXT (the licence), the texts with CR LF line ends
and a UTF-8 byte order mark. Exit code 77 (a skip) when temporax.exe was not
built.

    check_zip.py VERSION temporax.exe TEMPORAX.TXT README.md LICENSE WORK
"""

import os
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACK = os.path.join(HERE, "..", "..", "scripts", "win64_zip.py")


def main():
    version, exe, manual, readme, licence, work = sys.argv[1:7]
    if not exe or not os.path.exists(exe):
        print("SKIPPED: temporax.exe was not built (Debian's g++-mingw-w64-x86-64 is missing)")
        return 77
    os.makedirs(work, exist_ok=True)
    name = f"temporax-{version}-win64"
    out = os.path.join(work, name + ".zip")
    subprocess.run([sys.executable, PACK, out, exe, manual, readme, licence], check=True)
    problems = []
    with zipfile.ZipFile(out) as z:
        names = sorted(z.namelist())
        want = sorted(f"{name}/{n}" for n in ("TEMPORAX.EXE", "TEMPORAX.TXT", "README.TXT", "LICENSE.TXT"))
        if names != want:
            problems.append(f"entries {names}, want {want}")
        else:
            program = z.read(f"{name}/TEMPORAX.EXE")
            if program != open(exe, "rb").read():
                problems.append("TEMPORAX.EXE is not the built temporax.exe")
            # A PE file: "MZ", then at the offset in 3Ch "PE\0\0" and the
            # machine x86-64 (8664h).
            pe = struct.unpack_from("<I", program, 0x3C)[0] if len(program) > 0x40 else 0
            if program[:2] != b"MZ" or program[pe:pe + 4] != b"PE\0\0" or \
                    struct.unpack_from("<H", program, pe + 4)[0] != 0x8664:
                problems.append("TEMPORAX.EXE is no x86-64 Windows program")
            # The manual's two code page 437 commands, AAh and 9Ch, are
            # the not sign and the pound sign.
            dos = open(manual, "rb").read()
            texts = [("TEMPORAX.TXT", dos.decode("cp437").replace("\r\n", "\n").encode("utf-8")),
                     ("README.TXT", open(readme, "rb").read()),
                     ("LICENSE.TXT", open(licence, "rb").read())]
            for entry, source in texts:
                text = z.read(f"{name}/{entry}")
                body = text[3:]
                if text[:3] != b"\xef\xbb\xbf" or body.replace(b"\r\n", b"\n") != source \
                        or b"\n" in body.replace(b"\r\n", b""):
                    problems.append(f"{entry} is not its source in UTF-8 with a BOM and CR LF line ends")
            manual_text = z.read(f"{name}/TEMPORAX.TXT").decode("utf-8")
            if dos.count(b"\xaa") != manual_text.count("\u00ac") or \
                    dos.count(b"\x9c") != manual_text.count("\u00a3"):
                problems.append("TEMPORAX.TXT does not show AAh and 9Ch as the not sign and the pound sign")
    for p in problems:
        print("FAIL " + p)
    if not problems:
        print(f"{name}.zip holds TEMPORAX.EXE, TEMPORAX.TXT, README.TXT and LICENSE.TXT")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
