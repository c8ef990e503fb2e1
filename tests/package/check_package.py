#!/usr/bin/env python3
"""The packages that cpack makes in a build folder, and `cmake --install`.

    check_package.py deb      the .deb: its name, control fields (Depends
                              from the program's libraries: libc6 alone) and
                              files; unpacked with dpkg -x into a scratch
                              root, its dynamically linked temporax needs
                              libc.so.6 alone and answers --version
    check_package.py lintian  lintian finds no error or warning in the .deb
    check_package.py zip      TEMPORAX.ZIP, the FreeDOS package: its layout,
                              LSM fields, and local headers that hold their
                              entries' sizes, as FDINST reads them
    check_package.py install  cmake --install (--strip) installs the .deb's
                              files, with the program as the build links it,
                              and --component dos the zip's
    check_package.py sources  SOURCE/TEMPORAX/SOURCES.ZIP of TEMPORAX.ZIP,
                              unpacked and built with the default options
                              (no tests), makes the build's TEMPORAX.COM,
                              byte for byte, and temporax
    check_package.py licence  the licence of the zips is the one of the
                              Debian copyright file
    check_package.py examples every example of the installed README, manual
                              page and manual that sets TEMPORAX_NOW, run
                              with the installed temporax first on PATH:
                              installed by cmake --install, and unpacked
                              from the .deb

Each takes --build (the build folder), --source and --version (the project's
version, from CMake). A tool that is missing skips the check (exit code 77),
or fails it where CI=true: there every check must run.
"""

import argparse
import gzip
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "docs"))
import examples  # noqa: E402

SKIP = 77

HOST_FILES = {
    "bin/temporax",
    "share/man/man1/temporax.1.gz",
    "share/doc/temporax/TEMPORAX.TXT.gz",
    "share/doc/temporax/README.md.gz",
    "share/doc/temporax/copyright",
    "share/doc/temporax/changelog.gz",
}
DOS_FILES = {"APPINFO/TEMPORAX.LSM", "BIN/TEMPORAX.COM", "DOC/TEMPORAX/TEMPORAX.TXT",
             "DOC/TEMPORAX/LICENSE.TXT", "SOURCE/TEMPORAX/SOURCES.ZIP"}
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Platforms", "Copying-policy"]


class Skip(Exception):
    pass


def need(tool):
    if shutil.which(tool) is None:
        raise Skip(f"{tool} is not installed")


def licence_text(args):
    with open(os.path.join(args.source, "cmake/package/LICENSE"), "rb") as f:
        return f.read()


def linux_manual(args):
    """The manual as Linux gets it, turned by Python's own code page 437
    table: UTF-8 with LF line ends."""
    dos = read(os.path.join(args.source, "TEMPORAX.TXT"))
    return dos.decode("cp437").replace("\r\n", "\n").encode("utf-8")


def run(*command, **kw):
    return subprocess.run(command, check=True, capture_output=True, **kw)


def tree(root):
    """The files under root, as paths relative to it."""
    out = set()
    for here, _, files in os.walk(root):
        for f in files:
            out.add(os.path.relpath(os.path.join(here, f), root))
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def cpack(args, generator, work):
    need("cpack")
    out = os.path.join(work, "out")
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    run("cpack", "-G", generator, "-B", out, "--config", os.path.join(args.build, "CPackConfig.cmake"),
        cwd=args.build, env=env)
    return out


def make_deb(args, work):
    need("dpkg-deb")
    arch = run("dpkg", "--print-architecture").stdout.decode().strip()
    name = f"temporax_{args.version}_{arch}.deb"
    deb = os.path.join(cpack(args, "DEB", work), name)
    if not os.path.exists(deb):
        raise AssertionError(f"cpack made no {name}")
    return deb


def stripped_copy(binary, work):
    copy = os.path.join(work, "stripped")
    shutil.copyfile(binary, copy)
    run("strip", copy)
    return read(copy)


def host_files(args):
    """The host files an installation must hold, with the bytes each must have
    (None where another check looks at them); a .gz file by its contents."""
    want = {f: None for f in HOST_FILES}
    want["share/doc/temporax/TEMPORAX.TXT.gz"] = linux_manual(args)
    want["share/doc/temporax/README.md.gz"] = read(os.path.join(args.source, "README.md"))
    want["share/doc/temporax/copyright"] = read(os.path.join(args.source, "cmake/package/copyright"))
    return want


def version_problems(binary, version):
    """--version as the GNU standard has it: the version, the copyright, the
    licence and the freedom and warranty lines."""
    result = subprocess.run([binary, "--version"], capture_output=True)
    lines = result.stdout.decode("latin-1").split("\n")
    patterns = [rf"temporax {re.escape(version)}", r"Copyright \(C\) 20\d\d TEMPORAX developers",
                r"License Expat: .*<https://\S+>\.?",
                r"This is free software: you are free to change and redistribute it\.",
                r"There is NO WARRANTY, to the extent permitted by law\.", ""]
    if result.returncode != 0 or result.stderr or len(lines) != len(patterns) or \
            not all(re.fullmatch(p, line) for p, line in zip(patterns, lines)):
        return [f"temporax --version gave {result.stdout!r}, exit code {result.returncode}"]
    return []


def check_host_tree(args, root, work, program, static):
    problems = []
    want = host_files(args)
    got = tree(root)
    for f in sorted(set(want) - got):
        problems.append(f"{f} is missing")
    for f in sorted(got - set(want)):
        problems.append(f"{f} should not be there")
    for f, data in want.items():
        if data is None or f not in got:
            continue
        held = read(os.path.join(root, f))
        if f.endswith(".gz"):
            # gzip -9n: no name and no time in the header, as Debian's policy asks.
            if held[4:8] != b"\0\0\0\0" or held[3] & 8:
                problems.append(f"{f} carries a time or a name in its gzip header")
            held = gzip.decompress(held)
        if held != data:
            problems.append(f"{f} is not the source's file")
    if problems:
        return problems
    binary = os.path.join(root, "bin/temporax")
    # The program is the build's temporax (or its dynamic twin), stripped.
    if read(binary) != stripped_copy(program, work):
        problems.append(f"bin/temporax is not the build's {os.path.basename(program)}, stripped")
    sections = run("readelf", "-S", "-W", binary).stdout.decode()
    if ".symtab" in sections:
        problems.append("bin/temporax is not stripped")
    dynamic = "INTERP" in run("readelf", "-l", "-W", binary).stdout.decode()
    if dynamic == static:
        problems.append(f"bin/temporax is not linked {'statically' if static else 'dynamically'}")
    problems += version_problems(binary, args.version)
    # --help names the installed manual by the name it has here.
    usage = run(binary, "--help").stdout.decode("latin-1")
    named = re.findall(r"\bTEMPORAX\.TXT(?:\.gz)?\b", usage)
    if not named or any(not os.path.exists(os.path.join(root, "share/doc/temporax", n)) for n in named):
        problems.append(f"--help names the manual {named}, which is not share/doc/temporax's {sorted(os.listdir(os.path.join(root, 'share/doc/temporax')))}")
    page = gzip.decompress(read(os.path.join(root, "share/man/man1/temporax.1.gz"))).decode()
    th = next((line for line in page.split("\n") if line.startswith(".TH ")), "")
    if f'"TEMPORAX {args.version}"' not in th:
        problems.append(f"the manual page's footer does not name version {args.version}: {th!r}")
    changelog = gzip.decompress(read(os.path.join(root, "share/doc/temporax/changelog.gz"))).decode()
    if not changelog.startswith(f"temporax ({args.version}) "):
        problems.append(f"the changelog does not open with version {args.version}")
    return problems


# What hardening-check reports of a program built as Debian builds its own.
HARDENED = ["Position Independent Executable: yes", "Stack protected: yes", "Fortify Source functions: yes",
            "Read-only relocations: yes", "Immediate binding: yes"]


def hardening_problems(program):
    """The program is a PIE with read-only relocations bound at start, and
    calls the stack protector and the C library's checked functions: read
    from its ELF headers, and by hardening-check (devscripts) where it is
    installed."""
    problems = []
    header = run("readelf", "-h", "-l", "-d", "-W", program).stdout.decode()
    if not re.search(r"Type:\s+DYN", header):
        problems.append("it is not a position-independent executable")
    if "GNU_RELRO" not in header:
        problems.append("it has no read-only relocations (RELRO)")
    if not re.search(r"\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\).*\bNOW\b", header):
        problems.append("its relocations are not bound at start (BIND_NOW)")
    imports = run("nm", "-D", "--undefined-only", program).stdout.decode()
    if "__stack_chk_fail" not in imports:
        problems.append("it does not call the stack protector (__stack_chk_fail)")
    if not re.search(r"\b__\w+_chk\b", imports.replace("__stack_chk_fail", "")):
        problems.append("it calls none of the C library's checked functions (_FORTIFY_SOURCE)")
    if shutil.which("hardening-check"):
        report = subprocess.run(["hardening-check", program], capture_output=True).stdout.decode()
        problems += [f"hardening-check does not say {want!r}" for want in HARDENED if want not in report]
    return [f"usr/bin/temporax: {p}" for p in problems]


def check_deb(args, work):
    deb = make_deb(args, work)
    problems = []
    # Two runs of cpack, seconds apart and without SOURCE_DATE_EPOCH, make the
    # same bytes: the package's times are the release date.
    time.sleep(1.1)
    again = os.path.join(work, "again")
    os.makedirs(again)
    if read(make_deb(args, again)) != read(deb):
        problems.append("a second cpack run made another .deb")
    stamps = {line.split()[3] for line in run("dpkg-deb", "-c", deb).stdout.decode().splitlines()}
    if stamps != {args.release}:
        problems.append(f"the package's files are dated {sorted(stamps)}, not the release date {args.release}")
    fields = dict(re.findall(r"^(\S+): (.*)$", run("dpkg-deb", "-f", deb).stdout.decode(), re.M))
    for key, value in {"Package": "temporax", "Version": args.version, "Section": "utils"}.items():
        if fields.get(key) != value:
            problems.append(f"control field {key} is {fields.get(key)!r}, not {value!r}")
    for key in ("Maintainer", "Description", "Architecture", "Installed-Size"):
        if not fields.get(key):
            problems.append(f"control field {key} is missing")
    # Depends names the package of every library the program needs.
    depends = {d.split()[0] for d in fields.get("Depends", "").split(", ") if d}
    root = os.path.join(work, "root")
    run("dpkg-deb", "-x", deb, root)
    program = os.path.join(root, "usr/bin/temporax")
    needed = re.findall(r"\(NEEDED\).*\[(.*)\]", run("readelf", "-d", "-W", program).stdout.decode()) \
        if os.path.exists(program) else []
    if not needed:
        problems.append("usr/bin/temporax needs no shared library: it is not the dynamically linked program")
    # The hosted code is free of the C++ runtime: the C library is all the
    # program needs, and all the package depends on.
    elif needed != ["libc.so.6"]:
        problems.append(f"usr/bin/temporax needs {needed}, not libc.so.6 alone")
    if depends != {"libc6"}:
        problems.append(f"Depends is {fields.get('Depends')!r}, not libc6 alone")
    for library in needed:
        found = run("dpkg", "-S", f"*/{library}").stdout.decode().splitlines()
        owners = {line.split(":")[0] for line in found}
        if not owners & depends:
            problems.append(f"Depends ({fields.get('Depends')!r}) names none of {sorted(owners)},"
                            f" which hold {library}")
    # Every file and folder belongs to root, as dpkg installs them.
    for line in run("dpkg-deb", "-c", deb).stdout.decode().splitlines():
        if line.split()[1] != "root/root":
            problems.append(f"not owned by root: {line}")
    if os.path.exists(program):
        problems += hardening_problems(program)
    if set(os.listdir(root)) != {"usr"}:
        problems.append(f"the package installs outside /usr: {sorted(os.listdir(root))}")
    problems += check_host_tree(args, os.path.join(root, "usr"), work, args.deb_program, static=False)
    return problems


def check_lintian(args, work):
    need("lintian")
    deb = make_deb(args, work)
    result = subprocess.run(["lintian", "--fail-on", "error,warning", deb], capture_output=True)
    found = [line for line in result.stdout.decode().splitlines() if re.match(r"[EW]: ", line)]
    if result.returncode != 0 and not found:
        found = [result.stdout.decode() + result.stderr.decode()]
    return found


def check_lsm(text, args):
    problems = []
    if "\n" in text.replace("\r\n", ""):
        problems.append("TEMPORAX.LSM has lines that do not end in CR LF")
    lines = text.split("\r\n")
    if lines[0] != "Begin3" or lines[-2:] != ["End", ""]:
        problems.append("TEMPORAX.LSM does not run from Begin3 to End")
    fields = {}
    for line in lines[1:-2]:
        m = re.fullmatch(r"([A-Z][A-Za-z-]*):\s+(\S.*)", line)
        if m:
            fields[m.group(1)] = m.group(2)
        elif not re.fullmatch(r"\s+\S.*", line):
            problems.append(f"TEMPORAX.LSM: cannot read {line!r}")
        if len(line) > 80:
            problems.append(f"TEMPORAX.LSM: a line of {len(line)} columns")
    for key in LSM_FIELDS:
        if not fields.get(key):
            problems.append(f"TEMPORAX.LSM has no {key}")
    if fields.get("Title") != "TEMPORAX":
        problems.append(f"Title is {fields.get('Title')!r}")
    if fields.get("Version") != args.version:
        problems.append(f"Version is {fields.get('Version')!r}, not {args.version}")
    if not re.fullmatch(r"\d{4}-\d\d-\d\d", fields.get("Entered-date", "")):
        problems.append(f"Entered-date is {fields.get('Entered-date')!r}, not YYYY-MM-DD")
    return problems


def check_dos_files(args, files):
    """files: name -> bytes of a FreeDOS tree."""
    problems = []
    for f in sorted(DOS_FILES - set(files)):
        problems.append(f"{f} is missing")
    for f in sorted(set(files) - DOS_FILES):
        problems.append(f"{f} should not be there")
    if problems:
        return problems
    if files["BIN/TEMPORAX.COM"] != read(args.com):
        problems.append("BIN/TEMPORAX.COM is not the build's TEMPORAX.COM")
    if files["DOC/TEMPORAX/TEMPORAX.TXT"] != read(os.path.join(args.source, "TEMPORAX.TXT")):
        problems.append("DOC/TEMPORAX/TEMPORAX.TXT is not the manual, in code page 437")
    if files["DOC/TEMPORAX/LICENSE.TXT"] != licence_text(args).replace(b"\n", b"\r\n"):
        problems.append("DOC/TEMPORAX/LICENSE.TXT is not the licence with CR LF line ends")
    problems += check_lsm(files["APPINFO/TEMPORAX.LSM"].decode("latin-1"), args)
    problems += sources_problems(args, files["SOURCE/TEMPORAX/SOURCES.ZIP"])
    return problems


def sources_problems(args, data):
    """SOURCES.ZIP holds the files that build the programs, each the source
    tree's own bytes, dated the release date."""
    problems = []
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        names = z.namelist()
        for want in ("CMakeLists.txt", "temporax.1.in", "TEMPORAX.TXT", "src/platform/dos/com.ld",
                     "cmake/dos16/CMakeLists.txt", "cmake/package/pack_zip.py"):
            if want not in names:
                problems.append(f"SOURCES.ZIP lacks {want}")
        for info in z.infolist():
            source = os.path.join(args.source, info.filename)
            if not os.path.isfile(source) or read(source) != z.read(info):
                problems.append(f"SOURCES.ZIP: {info.filename} is not the source tree's file")
            if args.release and info.date_time[:3] != tuple(int(p) for p in args.release.split("-")):
                problems.append(f"SOURCES.ZIP: {info.filename} is dated {info.date_time}, not {args.release}")
        for here, dirs, files in os.walk(os.path.join(args.source, "src")):
            for f in files:
                rel = os.path.relpath(os.path.join(here, f), args.source)
                if rel not in names:
                    problems.append(f"SOURCES.ZIP lacks {rel}")
    return problems


def check_sources(args, work):
    """Builds TEMPORAX.COM and temporax from the zip's sources alone."""
    need("cmake")
    with zipfile.ZipFile(os.path.join(args.build, "TEMPORAX.ZIP")) as z:
        inner = z.read("SOURCE/TEMPORAX/SOURCES.ZIP")
    tree_dir = os.path.join(work, "TEMPORAX")
    with zipfile.ZipFile(io.BytesIO(inner)) as z:
        z.extractall(tree_dir)
    build = os.path.join(work, "build")
    env = {k: v for k, v in os.environ.items() if k not in ("CXXFLAGS", "CPPFLAGS", "LDFLAGS")}
    run("cmake", "-S", tree_dir, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTEMPORAX_WINDOWS=OFF", env=env)
    run("cmake", "--build", build, "-j4", "--target", "temporax_com", "temporax", env=env)
    problems = []
    if read(os.path.join(build, "TEMPORAX.COM")) != read(args.com):
        problems.append("the zip's sources build another TEMPORAX.COM than the build's")
    problems += version_problems(os.path.join(build, "temporax"), args.version)
    return problems


def local_header_problems(path, z):
    """FDINST walks the local headers by the sizes written in them: each must
    hold its entry's CRC and sizes, with no data descriptor after the data."""
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    for info in z.infolist():
        at = info.header_offset
        sig, _version, flags, _method, _time, _date, crc, packed, size = \
            struct.unpack_from("<4sHHHHHIII", data, at)
        if sig != b"PK\x03\x04" or flags & 8 or (crc, packed, size) != \
                (info.CRC, info.compress_size, info.file_size):
            problems.append(f"{info.filename}: its local header does not hold its CRC and sizes"
                            f" (flags {flags:#06x})")
    return problems


def check_zip(args, work):
    path = os.path.join(args.build, "TEMPORAX.ZIP")
    if not os.path.exists(path):
        return ["the build made no TEMPORAX.ZIP"]
    with zipfile.ZipFile(path) as z:
        files = {i.filename: z.read(i) for i in z.infolist() if not i.is_dir()}
        problems = local_header_problems(path, z)
    return problems + check_dos_files(args, files)


def check_licence(args, work):
    """The copyright file's Expat paragraph, unfolded, is the licence's text
    after its title and copyright line."""
    copyright_text = read(os.path.join(args.source, "cmake/package/copyright")).decode()
    paragraph = copyright_text.split("\nLicense: Expat\n")[-1].rstrip("\n").split("\n")
    unfolded = "\n".join("" if line == " ." else line[1:] for line in paragraph) + "\n"
    licence = licence_text(args).decode()
    problems = []
    if not licence.endswith("\n\n" + unfolded):
        problems.append("cmake/package/LICENSE is not the copyright file's Expat text")
    holder = re.search(r"^Copyright: (\d{4}) (.+)$", copyright_text, re.M)
    if not holder or f"Copyright (c) {holder.group(1)} {holder.group(2)}\n" not in licence:
        problems.append("cmake/package/LICENSE does not name the copyright file's year and holder")
    return problems


def check_install(args, work):
    need("cmake")
    prefix = os.path.join(work, "prefix")
    run("cmake", "--install", args.build, "--prefix", prefix, "--strip")
    problems = check_host_tree(args, prefix, work, args.program, static=args.static)
    if args.dos:
        dos = os.path.join(work, "dos")
        run("cmake", "--install", args.build, "--prefix", dos, "--component", "dos")
        problems += check_dos_files(args, {f: read(os.path.join(dos, f)) for f in tree(dos)})
    return problems


def check_examples(args, work):
    """The fixed-clock examples, as a user who installed the program reads
    and tries them: the texts and the program of each installation."""
    need("cmake")
    prefix = os.path.join(work, "prefix")
    run("cmake", "--install", args.build, "--prefix", prefix)
    problems = [f"cmake --install: {p}" for p in examples.run_fixed_clock(prefix)]
    try:
        deb = make_deb(args, work)
    except Skip as e:
        # Without the Debian tools the half that ran still fails the check.
        if problems:
            return problems + [f".deb: not checked, {e}"]
        raise
    root = os.path.join(work, "root")
    run("dpkg-deb", "-x", deb, root)
    problems += [f".deb: {p}" for p in examples.run_fixed_clock(os.path.join(root, "usr"))]
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("action", choices=["deb", "lintian", "zip", "install", "licence", "examples", "sources"])
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--release", default="", help="the release date, YYYY-MM-DD")
    ap.add_argument("--program", required=True, help="the build's temporax")
    ap.add_argument("--deb-program", required=True, help="the program the .deb carries, linked dynamically")
    ap.add_argument("--com", default="", help="the build's TEMPORAX.COM, when the build makes it")
    ap.add_argument("--static", action="store_true", help="temporax is linked statically")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    args.dos = bool(args.com)
    with tempfile.TemporaryDirectory(prefix="temporax-package-") as work:
        try:
            problems = {"deb": check_deb, "lintian": check_lintian, "zip": check_zip,
                        "install": check_install, "licence": check_licence, "sources": check_sources,
                        "examples": check_examples}[args.action](args, work)
        except Skip as e:
            if os.environ.get("CI") == "true":
                print(f"FAIL {e}, and under CI every check must run")
                return 1
            print(f"SKIPPED: {e}")
            return SKIP
        except subprocess.CalledProcessError as e:
            if isinstance(e.stdout, str):
                e.stdout, e.stderr = e.stdout.encode(), (e.stderr or "").encode()
            problems = [f"{' '.join(e.cmd)} failed: {e.stdout.decode()}{e.stderr.decode()}"]
    for p in problems:
        print("FAIL " + p)
    print(f"{args.action}: ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
