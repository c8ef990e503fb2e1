#!/usr/bin/env python3
"""Holds TEMPORAX.TXT and temporax.1.in to the program's own tables.

    check_manual.py format    CR LF throughout, 80 columns, code page 437
    check_manual.py names     every command character of the dispatcher,
                              every FormFlags bit with its value, and every
                              exit code the program can end with are in the
                              manual's tables, and nothing else is
    check_manual.py manpage   temporax.1 lists the commands of the manual,
                              has the sections a manual page should have,
                              every exit code in its EXIT STATUS table, and
                              names AAh and 9Ch in ASCII
    check_manual.py messages  every message text of the program stands whole
                              on one line of the manual, and in the page's
                              DIAGNOSTICS
    check_manual.py help --binary B
                              B --help names every command character of the
                              dispatcher, within 80 columns
    check_manual.py version --version V
                              every version the manual, the README and the
                              page name is V, the project's
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MANUAL = os.path.join(ROOT, "TEMPORAX.TXT")
MANPAGE = os.path.join(ROOT, "temporax.1.in")
SRC = os.path.join(ROOT, "src")

# Printable ASCII, and the two code page 437 characters that are commands.
ALLOWED_HIGH = {0xAA, 0x9C}


def src(path):
    return open(os.path.join(SRC, path), encoding="utf-8").read()


def manual_lines():
    return open(MANUAL, "rb").read().decode("latin-1").split("\r\n")


def section(lines, number):
    """The lines of a numbered section of the manual, heading excluded."""
    start = next(i for i, t in enumerate(lines) if re.match(rf"{number}\. \S", t))
    end = next((i for i in range(start + 1, len(lines)) if re.match(r"\d+\. \S", lines[i])
                and lines[i + 1].startswith("===")), len(lines))
    return lines[start + 2:end]


def check_format():
    problems = []
    data = open(MANUAL, "rb").read()
    if not data.endswith(b"\r\n"):
        problems.append("the last line has no CR LF")
    for n, line in enumerate(data.split(b"\r\n"), 1):
        if b"\r" in line or b"\n" in line:
            problems.append(f"line {n}: a CR or LF that is not part of a CR LF")
        if len(line) > 80:
            problems.append(f"line {n}: {len(line)} columns")
        bad = [b for b in line if not (0x20 <= b < 0x7F or b in ALLOWED_HIGH)]
        if bad:
            problems.append(f"line {n}: bytes {bytes(bad)!r} outside printable ASCII and AAh, 9Ch")
        if line != line.rstrip():
            problems.append(f"line {n}: trailing spaces")
    return problems


def dispatch_characters():
    """The command characters of the dispatcher, as Latin-1 characters."""
    text = src("interp/dispatch.cpp")
    named = dict(re.findall(r"constexpr char (\w+) = static_cast<char>\((0x[0-9A-Fa-f]+)\)",
                            src("interp/commands.h")))
    chars = set()
    # The entries of the table: {'D', CmdDays, 0} or {EasterChar, ...}.
    for literal in re.findall(r"^\s*\{'(\\.|.)',", text, re.M):
        chars.add(literal[-1] if literal.startswith("\\") else literal)
    for name in re.findall(r"^\s*\{([A-Z]\w+),", text, re.M):
        chars.add(chr(int(named[name], 16)))
    return chars


def index_characters(lines):
    return {m.group(1) for t in section(lines, 15) for m in [re.match(r"  (\S)  {4}", t)] if m}


def form_flags():
    return {name: int(value, 16) for name, value in
            re.findall(r"(Form\w+) = (0x[0-9A-Fa-f]+)", src("text/format.h"))}


def exit_code_enum():
    """The names and values of the ExitCode enum of base/exit_codes.h."""
    body = re.search(r"enum class ExitCode : uint8_t \{(.*?)\};", src("base/exit_codes.h"), re.S)
    return {name: int(value) for name, value in re.findall(r"^\s*(\w+) = (\d+),", body.group(1), re.M)}


def exit_codes():
    """Every exit code the program can end with: the ExitCode enum (its own
    failures, the run-time errors, the DOS start's, the host's session file,
    the break), the DOS error numbers that the platforms' file operations
    return, and those of file operations that the manual names. A literal
    code passed to Halt or an exit call is a problem of its own
    (literal_exit_codes)."""
    named = exit_code_enum()
    # GeneralFailure keeps the mapping of a DOS error number total; no
    # platform returns a number outside 1..255, so no run ends with it.
    codes = {2, 3, 5} | (set(named.values()) - {named["GeneralFailure"]})
    for root, _, files in os.walk(SRC):
        for f in files:
            if f.endswith((".cpp", ".h")):
                text = open(os.path.join(root, f), encoding="utf-8").read()
                if os.path.basename(root) in ("posix", "win32", "emulated", "dos"):
                    # A failed read, stamp or close: {0, error} or "? 0 : error".
                    codes |= {int(c) for c in re.findall(r"Result\{0, (?:uint16_t\{)?(\d+)\}", text)}
                    codes |= {int(c) for c in re.findall(r"\buint16_t\{(\d+)\}", text)}
                    codes |= {int(c) for c in re.findall(r"\? 0 : (\d+)", text)}
    return codes


def literal_exit_codes():
    """Places that end the program with a number instead of an ExitCode."""
    found = []
    pattern = re.compile(r"\b(?:Halt|HostExitNow|_exit|exit|ExitProcess)\((\d+)\)|\$0x4c(?!00)[0-9a-f]{2}|0x4C00 \| \d")
    for root, _, files in os.walk(SRC):
        for f in files:
            if f.endswith((".cpp", ".h")):
                path = os.path.join(root, f)
                for n, line in enumerate(open(path, encoding="utf-8"), 1):
                    if pattern.search(line):
                        found.append(f"{os.path.relpath(path, SRC)}:{n}: an exit code as a literal, not an ExitCode")
    return found


def week_form_names(lines):
    """The week form (FormIsoWeek, 2006-17-06) is the program's own layout:
    ISO 8601, and Python's reader of it, write and read 2006-W17-6 and
    refuse the program's text. No text may call that form ISO 8601's."""
    import datetime
    problems = []
    sample = next((m.group(1) for t in lines for m in [re.search(r"FormIsoWeek +(\d{4}-\d\d-\d\d)", t)] if m), None)
    try:
        datetime.date.fromisoformat(sample or "")
        problems.append(f"the FormIsoWeek sample {sample!r} is ISO 8601 after all: the week check is stale")
    except ValueError:
        pass
    texts = {"TEMPORAX.TXT": "\n".join(lines), "README.md": open(os.path.join(ROOT, "README.md")).read(),
             os.path.basename(MANPAGE): open(MANPAGE).read()}
    for name, text in texts.items():
        flat = re.sub(r"\s+", " ", text)
        for m in re.finditer(r"ISO 8601(?:'s)? (?:[\w-]+ )?(?:and )?week dates?|ISO 8601 week|"
                             r"FormIsoWeek\W+the date is the ISO 8601", flat):
            problems.append(f"{name} calls the week form ISO 8601's: {m.group(0)!r}")
    return problems


def check_names():
    problems = literal_exit_codes()
    lines = manual_lines()
    want = dispatch_characters()
    have = index_characters(lines)
    for c in sorted(want - have):
        problems.append(f"command {c!r} is missing from the command index")
    for c in sorted(have - want):
        problems.append(f"the command index lists {c!r}, which the dispatcher does not know")
    text = "\r\n".join(lines)
    # Every command also has its entry in the sections of the commands.
    body = "\r\n".join(section(lines, 2) + section(lines, 4) + section(lines, 5)
                       + section(lines, 6) + section(lines, 7))
    for c in sorted(want):
        if not re.search(rf"(^|\r\n){re.escape(c)}\S*\s|\"{re.escape(c)}\"|word {re.escape(c)}", body):
            problems.append(f"command {c!r} has no entry of its own")
    table = {}
    for t in section(lines, 8):
        m = re.match(r"  +(\d+|-) +(\d+)  (Form\w+)", t)
        if m:
            table[m.group(3)] = int(m.group(2))
    for name, value in form_flags().items():
        if table.get(name) != value:
            problems.append(f"{name} ({value}) is not in the FormFlags table with its value")
        if text.count(name) < 2:
            problems.append(f"{name} is not described")
    problems += week_form_names(lines)
    rows = {int(m.group(1)) for t in section(lines, 12) for m in [re.match(r" {2,4}(\d+)   \S", t)] if m}
    for code in sorted(exit_codes()):
        if code not in rows:
            problems.append(f"exit code {code} is not in the table of exit codes")
    return problems


def manpage_characters():
    """The characters of the .TP entries of the page's COMMANDS section."""
    # The two code page 437 commands are named as bash takes them, $'\xaa' and
    # $'\x9c': their glyphs would render as ~ and L, other commands, under LANG=C.
    glyphs = {"$\\(aq\\exaa\\(aq": "\xaa", "$\\(aq\\ex9c\\(aq": "\x9c",
              "\\(aq": "'", "\\-": "-"}
    lines = open(MANPAGE, encoding="utf-8").read().split("\n")
    start = lines.index(".SH COMMANDS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    chars = []
    for k in range(start, end):
        if lines[k] == ".TP" and re.match(r"\.BI? ", lines[k + 1]):
            word = lines[k + 1].split(" ", 1)[1]
            chars.append(next((c for roff, c in glyphs.items() if word.startswith(roff)), word[0]))
    return chars


def page_sections():
    """The page's sections: name -> its lines."""
    out, name = {}, None
    for line in open(MANPAGE, encoding="utf-8").read().split("\n"):
        if line.startswith(".SH "):
            name = line[4:].strip('"')
            out[name] = []
        elif name:
            out[name].append(line)
    return out


def roff_text(lines):
    """The words of roff lines, fonts and macros taken off, one space apart."""
    words = []
    for line in lines:
        if line.startswith(".\\\""):
            continue
        if line.startswith("."):
            macro, _, rest = line.partition(" ")
            if macro not in (".B", ".I", ".BI", ".IB", ".BR", ".RB", ".IR", ".RI"):
                continue
            # Alternating fonts: the arguments run together.
            args = re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)
            parts = [q.replace('""', '"') if q or not w else w for q, w in args]
            line = " ".join(parts) if macro in (".B", ".I") else "".join(parts)
        line = re.sub(r"\\f(\[\w*\]|\w)", "", line)
        line = (line.replace("\\-", "-").replace("\\(aq", "'").replace("\\&", "")
                .replace("\\e", "\\"))
        words.append(line)
    return re.sub(r"\s+", " ", " ".join(words))


def check_manpage():
    problems = []
    manual = index_characters(manual_lines())
    page = manpage_characters()
    for c in sorted(set(c for c in page if page.count(c) > 1)):
        problems.append(f"temporax.1 lists {c!r} twice")
    for c in sorted(manual - set(page)):
        problems.append(f"temporax.1 does not list the command {c!r}")
    for c in sorted(set(page) - manual):
        problems.append(f"temporax.1 lists {c!r}, which the manual does not")
    source = open(MANPAGE, "rb").read()
    # A template is no page: man would show its @NAME@ holes. Every page-named
    # file of the tree is a finished page; the template ends in .in.
    for name in sorted(os.listdir(ROOT)):
        if re.fullmatch(r".+\.[1-9]", name) and re.search(rb"@[A-Z_]+@", open(os.path.join(ROOT, name), "rb").read()):
            problems.append(f"{name} is a template with @NAME@ holes, named as a manual page")
    if not MANPAGE.endswith(".in") or not re.search(rb"@PROJECT_VERSION@", source):
        problems.append(f"{os.path.basename(MANPAGE)} is not the page's template")
    if any(b > 0x7E for b in source):
        problems.append("temporax.1 holds bytes outside ASCII")
    for glyph in ("\\[no]", "\\(no", "\\[Po]", "\\(Po"):
        if glyph in source.decode("ascii", "replace"):
            problems.append(f"temporax.1 uses {glyph}, which renders as another command under LANG=C")
    sections = page_sections()
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "FORMS", "EXIT STATUS", "DIAGNOSTICS",
                 "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"):
        if name not in sections:
            problems.append(f"temporax.1 has no section {name}")
    if problems:
        return problems
    if not re.search(r"\bdate\b", roff_text(sections["NAME"])):
        problems.append("the NAME line does not say date, which apropos looks for")
    environment = roff_text(sections["ENVIRONMENT"])
    for name in ("TZ", "COMSPEC", "TEMPORAX_DOSMEM"):
        if not re.search(rf"(^| ){name} ", environment):
            problems.append(f"ENVIRONMENT does not name {name}")
    files = [line for line in sections["FILES"] if line.startswith(".I ")]
    if not files or any(not f[3:].startswith("/") for f in files):
        problems.append(f"FILES names paths that are not absolute: {files}")
    if "date (1)" not in " ".join(sections["SEE ALSO"]):
        problems.append("SEE ALSO does not name date(1)")
    rows = {int(m.group(1)) for line in sections["EXIT STATUS"] for m in [re.match(r"(\d+)\t", line)] if m}
    for code in sorted(exit_codes() - rows):
        problems.append(f"exit code {code} is not in the page's EXIT STATUS table")
    for code in sorted(rows - exit_codes()):
        problems.append(f"the page's EXIT STATUS lists {code}, which the program does not end with")
    return problems


# The fixed texts of the program's messages that are built from pieces, each
# with the file that writes it: a piece that its file no longer holds is a
# stale entry here.
BUILT_MESSAGES = [
    ("text/digits.cpp", " Out<0 ! **"),
    ("interp/arguments.cpp", '" Bad number'),
    ("interp/program.cpp", " = Bad option"),
    ("moment/file_stamp.cpp", 'cannot get "'),
    ("envblock/env_access.cpp", "Environ Status = "),
    ("envblock/env_access.cpp", " OK=TRUE "),
    ("envblock/env_access.cpp", " OK=FALSE "),
    ("interp/run_command.cpp", ", OK=FALSE"),
    ("interp/run_command.cpp", "Environment read failed"),
    ("interp/run_command.cpp", '" Command line too long'),
    ("interp/run_command.cpp", '" COMSPEC path too long'),
    ("channels/run_error.cpp", "Runtime error "),
    ("interp/program.cpp", '" Word too long (over 255 characters)'),
    ("moment/fixed_clock.cpp", "TEMPORAX_NOW=\""),
    ("moment/fixed_clock.cpp", '" Bad moment (YYYY-MM-DDTHH:MM:SS)'),
    ("platform/posix/tz_rule.cpp", 'TZ="'),
    ("platform/posix/tz_rule.cpp", '" Bad time zone; UTC is used'),
]


def message_texts():
    """[(source file, text)]: the pieces above, every literal of a line that
    writes a whole message, and the session file's messages."""
    found = []
    for path, piece in BUILT_MESSAGES:
        found.append((path, piece))
    for root, _, files in os.walk(SRC):
        for f in files:
            if not f.endswith(".cpp"):
                continue
            rel = os.path.relpath(os.path.join(root, f), SRC)
            for line in open(os.path.join(root, f), encoding="utf-8"):
                if re.search(r"\b(ConMessage|RefuseSession|SessionMessage)\(", line) and "void " not in line:
                    for lit in re.findall(r'"((?:[^"\\]|\\.)*)"', line):
                        text = lit.replace('\\"', '"')
                        if text.strip() and text not in (": ", "\\n"):
                            found.append((rel, text))
    return found


def check_messages():
    problems = []
    lines = manual_lines()
    diagnostics = roff_text(page_sections().get("DIAGNOSTICS", []))
    for path, text in message_texts():
        if text.replace('"', '\\"') not in src(path) and text not in src(path):
            problems.append(f"{path} no longer writes {text!r}: mend the list in check_manual.py")
            continue
        if not any(text in line for line in lines):
            problems.append(f"the manual does not show the message text {text!r} whole on one line")
        if re.sub(r"\s+", " ", text) not in diagnostics:
            problems.append(f"the page's DIAGNOSTICS does not show the message text {text!r}")
    return problems


def check_help(binary):
    import subprocess
    result = subprocess.run([binary, "--help"], capture_output=True)
    text = result.stdout.decode("latin-1")
    problems = []
    if result.returncode != 0 or result.stderr:
        problems.append(f"--help ended with {result.returncode} and wrote {result.stderr!r} to the console")
    if any(b > 0x7E for b in result.stdout if b != 0x0A):
        problems.append("--help writes bytes outside ASCII, which a UTF-8 terminal cannot show")
    for n, line in enumerate(text.split("\n"), 1):
        if len(line) > 80:
            problems.append(f"--help line {n}: {len(line)} columns")
    for c in sorted(dispatch_characters()):
        if c in ("\xaa", "\x9c"):
            shown = f"$'\\x{ord(c):02x}'" in text
        else:
            shown = re.search(rf"(^|[\s(,;]){re.escape(c)}(?=[\s<,;)]|$)", text, re.M) is not None
        if not shown:
            problems.append(f"--help does not name the command {c!r}")
    return problems


def check_version(version):
    problems = []
    for path in (MANUAL, os.path.join(ROOT, "README.md")):
        text = open(path, "rb").read().decode("latin-1")
        for m in re.finditer(r"(?i)\btemporax[ _-](\d+\.\d+\.\d+)\b", text):
            if m.group(1) != version:
                problems.append(f"{os.path.basename(path)} names version {m.group(1)}, not {version}")
    if version not in "".join(manual_lines()):
        problems.append(f"the manual does not name the version {version}")
    return problems


def main():
    action = sys.argv[1]
    if action == "version":
        problems = check_version(sys.argv[sys.argv.index("--version") + 1])
    elif action == "help":
        problems = check_help(sys.argv[sys.argv.index("--binary") + 1])
    else:
        problems = {"format": check_format, "names": check_names, "manpage": check_manpage,
                    "messages": check_messages}[action]()
    for p in problems:
        print("FAIL " + p)
    print(f"{action}: ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
