#!/usr/bin/env python3
"""The build's temporax-<version>-win64.zip, which the default build makes,
against one packed again with scripts/win64_zip.py (the same bytes), and
checked: one folder named after the archive holding TEMPORAX.EXE (the built
program, a 64-bit Windows executable), TEMPORAX.TXT (the manual, turned from
code page 437 into UTF-8), README.TXT (the user's sections of the README)
and LICENSE.TXT (the licence), the texts with CR LF line ends and a UTF-8
byte order mark, every entry dated the release date. Every section of the
README is a user's or a builder's. Exit code 77 (a skip) when temporax.exe
was not built.

    check_zip.py VERSION YYYY-MM-DD temporax.exe TEMPORAX.TXT README.md LICENSE WORK BUILT.zip
"""

import os
import re
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACK = os.path.join(HERE, "..", "..", "scripts", "win64_zip.py")
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import win64_zip  # noqa: E402


def main():
    version, release, exe, manual, readme, licence, work, built = sys.argv[1:9]
    if not exe or not os.path.exists(exe):
        print("SKIPPED: temporax.exe was not built (Debian's g++-mingw-w64-x86-64 is missing)")
        return 77
    os.makedirs(work, exist_ok=True)
    name = f"temporax-{version}-win64"
    out = os.path.join(work, name + ".zip")
    subprocess.run([sys.executable, PACK, out, release, exe, manual, readme, licence], check=True)
    problems = []
    if not os.path.exists(built):
        problems.append(f"the build made no {os.path.basename(built)}")
    elif open(built, "rb").read() != open(out, "rb").read():
        problems.append(f"{os.path.basename(built)} is not the same bytes when packed again")
    readme_text = open(readme, encoding="utf-8").read()
    user = []
    for title, part in win64_zip.sections(readme_text):
        if title is None:
            user.append(part)
        elif win64_zip.is_of(title, win64_zip.USER_SECTIONS):
            user.append(part)
        elif not win64_zip.is_of(title, win64_zip.BUILDER_SECTIONS):
            problems.append(f"README.md's section {title!r} is neither a user's nor a builder's (scripts/win64_zip.py)")
    if not any(title and title.startswith("On Windows") for title, _ in win64_zip.sections(readme_text)):
        problems.append("README.md has no section On Windows")
    user_text = "".join(user).rstrip("\n") + "\n"
    when = tuple(int(p) for p in release.split("-")) + (0, 0, 0)
    with zipfile.ZipFile(out) as z:
        for info in z.infolist():
            if info.date_time != when:
                problems.append(f"{info.filename} is dated {info.date_time}, not the release date {release}")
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
                     ("README.TXT", user_text.encode("utf-8")),
                     ("LICENSE.TXT", open(licence, "rb").read())]
            for entry, source in texts:
                text = z.read(f"{name}/{entry}")
                body = text[3:]
                if text[:3] != b"\xef\xbb\xbf" or body.replace(b"\r\n", b"\n") != source \
                        or b"\n" in body.replace(b"\r\n", b""):
                    problems.append(f"{entry} is not its source in UTF-8 with a BOM and CR LF line ends")
            # What --help (a text inside the program) says of the manual in
            # the zip is what the zip holds.
            said = re.search(rb"The full manual, TEMPORAX\.TXT \(([^)]*)\)", program)
            if not said or not said.group(1).startswith(b"UTF-8, CR LF"):
                problems.append(f"--help tells the zip's manual as {said and said.group(1)!r}, not UTF-8, CR LF")
            shown = z.read(f"{name}/README.TXT").decode("utf-8")
            for title in win64_zip.BUILDER_SECTIONS:
                if "\n## " + title in shown:
                    problems.append(f"README.TXT holds the builder's section {title!r}")
            if "\n## On Windows" not in shown:
                problems.append("README.TXT lacks the section On Windows")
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
