#!/usr/bin/env python3
"""The examples of TEMPORAX.TXT, README.md and temporax.1.in, and their checks.

Two kinds of example are recognised, both indented by four spaces:

DOS sessions, as a user sees them at the prompt. A session begins with a line
"C:\\>..." and runs on over the following indented lines up to a line that is
not indented. Its commands are:

    C:\\>TEMPORAX words [< FILE] [> FILE]
                      one run; the lines below it are what the screen shows
    C:\\>SET NAME=value  a variable for the later runs of the session
    C:\\>TYPE FILE       the lines below are the file: a command file or a
                      batch file for the later runs, or, after a run that
                      wrote "> FILE", what that run wrote
    C:\\>NAME            runs the batch file NAME.BAT shown before
    C:\\>REM Now is YYYY-MM-DD HH:MM:SS
    C:\\>REM FILE was last written YYYY-MM-DD HH:MM:SS
    C:\\>REM anything else   (nothing)

Of the lines a run shows, " TEMPORAX: ..." lines are console text, a line
that ends in " (Enter)" is a prompt (console text without a line end) at
which Enter is typed, "[error level N]" is the exit code, and every other line
is standard output. Each run becomes one row of the end-to-end table
(tests/e2e/cases/manual.txt for TEMPORAX.TXT, readme.txt for README.md), so
that the host runner and the DOSBox harness both hold the program to what the
text shows. A batch file is not run as a whole: its TEMPORAX lines become
rows, and its ECHO lines, matched with the screen, give the values that the
rows must leave in the environment.

POSIX shell sessions: lines "$ command" and the output below each. They are
run with bash at the fixed moment (TEMPORAX_NOW), with the built temporax
first on PATH, one shell per session, so exports carry over, and again with
dash (Debian's /bin/sh) unless they use bash's own $'...' quoting. The sessions
that set TEMPORAX_NOW themselves are the fixed-clock examples: the package
tests run them, with no clock of their own, against the installed program
and the installed copies of the three texts (run_fixed_clock).

    examples.py write            regenerate the two case files
    examples.py check            fail when a case file does not hold every
                                 example exactly, or holds a stale row
    examples.py shell --binary B run the shell examples against B
"""

import argparse
import atexit
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import cases as table  # noqa: E402

MANUAL = os.path.join(ROOT, "TEMPORAX.TXT")
README = os.path.join(ROOT, "README.md")
MANPAGE = os.path.join(ROOT, "temporax.1.in")
CASE_FILES = {
    MANUAL: os.path.join(ROOT, "tests", "e2e", "cases", "manual.txt"),
    README: os.path.join(ROOT, "tests", "e2e", "cases", "readme.txt"),
}

INDENT = "    "
PROMPT = "C:\\>"
WINDOWS_PROMPT = "C:\\Work>"
CON_PREFIX = " TEMPORAX: "
ENTER = " (Enter)"
STAMP = r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"


class ExampleError(Exception):
    pass


def read_lines(path):
    """The lines of a text, as Latin-1 characters (so the code page 437 bytes
    AAh and 9Ch of the manual are the bytes the e2e table writes "\\xaa" and
    "\\x9c"). TEMPORAX.TXT is CR LF; the others LF."""
    data = open(path, "rb").read()
    text = data.decode("latin-1")
    if path == MANUAL:
        if "\n" in text.replace("\r\n", ""):
            raise ExampleError(f"{path}: a line feed without a carriage return")
        return text.split("\r\n")
    return text.split("\n")


# The installed copies of the three texts, under an installation prefix (or
# the usr/ of an unpacked .deb), by the kind of text each is.
INSTALLED = {
    "manual": "share/doc/temporax/TEMPORAX.TXT.gz",
    "readme": "share/doc/temporax/README.md.gz",
    "manpage": "share/man/man1/temporax.1.gz",
}


def installed_docs(prefix):
    """[(path, kind, lines)] of the installed texts, each read into the lines
    that read_lines gives for its source: the manual is installed as UTF-8
    with LF line ends, and goes back to its code page 437 bytes; all three are
    gzipped."""
    docs = []
    for kind, relative in INSTALLED.items():
        path = os.path.join(prefix, relative)
        data = gzip.decompress(open(path, "rb").read())
        if kind == "manual":
            data = data.decode("utf-8").encode("cp437")
        docs.append((path, kind, data.decode("latin-1").split("\n")))
    return docs


def source_docs():
    """[(path, kind, lines)] of the three texts of the source tree."""
    return [(path, kind, read_lines(path)) for path, kind in ((MANUAL, "manual"), (README, "readme"),
                                                              (MANPAGE, "manpage")) if os.path.exists(path)]


def dos_sessions(lines, prompt=PROMPT):
    """(line number, [lines without their indent]) for each DOS session."""
    i = 0
    while i < len(lines):
        if lines[i].startswith(INDENT + prompt):
            start = i
            block = []
            while i < len(lines) and lines[i].startswith(INDENT) and lines[i].strip():
                block.append(lines[i][len(INDENT):])
                i += 1
            yield start + 1, block
        else:
            i += 1


def shell_sessions(lines, unescape=lambda s: s, prompt="$ "):
    """(line number, [(command, [output lines])]) for each session at the
    prompt: the shell's, or another a caller names."""
    i = 0
    while i < len(lines):
        if lines[i].startswith(INDENT + prompt):
            start = i
            commands = []
            while i < len(lines) and lines[i].startswith(INDENT) and lines[i].strip():
                line = unescape(lines[i][len(INDENT):])
                if line.startswith(prompt):
                    commands.append((line[len(prompt):], []))
                else:
                    commands[-1][1].append(line)
                i += 1
            yield start + 1, commands
        else:
            i += 1


def _split_commands(block):
    """[(command text, [lines below it])] of a DOS session."""
    out = []
    for line in block:
        if line.startswith(PROMPT):
            out.append((line[len(PROMPT):], []))
        else:
            out[-1][1].append(line)
    return out


def _screen(case, shown, where):
    """Sorts what a run shows into console text, standard output and exit code."""
    con, out, code = "", "", 0
    for line in shown:
        m = re.fullmatch(r"\[error level (\d+)\]", line)
        if m:
            code = int(m.group(1))
        elif line.endswith(ENTER):
            con += line[: -len(ENTER)] + " "
            case["stdin"] = case.get("stdin", "") + "\r\n"
        elif line.startswith(CON_PREFIX):
            con += line + "\n"
        elif re.fullmatch(r"Runtime error \d{3} at \w+\.", line):
            # On the screen standard output and the console are one; the
            # rows redirect standard output, and the console shows the line
            # too.
            out += line + "\n"
            con += line + "\n"
        else:
            out += line + "\n"
    if con:
        case["con"] = con
    if out:
        case["stdout"] = out
    if code:
        case["exit"] = code


def _template(text):
    """A regular expression for an ECHO text, one group per %NAME%."""
    names = re.findall(r"%(\w+)%", text)
    parts = re.split(r"%\w+%", text)
    rx = "".join(re.escape(p) + ("(.*?)" if k < len(names) else "") for k, p in enumerate(parts))
    return re.compile(rx), [n.upper() for n in names]


class Session:
    def __init__(self, source, line):
        self.source = source
        self.line = line
        self.now = None
        self.env = {}
        self.files = {}
        self.stamps = {}
        self.batches = {}
        self.cases = []
        self.redirected = {}

    def where(self):
        return f"{os.path.basename(self.source)} line {self.line}"

    def new_case(self, words):
        case = {"words": words}
        if self.now:
            case["now"] = self.now
        if self.env:
            case["env"] = dict(self.env)
        files = {k: v for k, v in self.files.items() if k not in self.batches}
        if files:
            case["files"] = files
        if self.stamps:
            case["stamps"] = dict(self.stamps)
            # DOSBox's run has no way to give a file its stamp beforehand;
            # FreeDOS's sets it in the FAT directory.
            case["dosbox"] = "the file's stamp is set on the host side"
        if "!" in words and any(v.upper().startswith("ECHO ") for v in self.env.values()):
            case["freedos"] = "FreeCOM loses what its own ECHO writes under COMMAND /C to a redirected output"
        self.cases.append(case)
        return case

    def run(self, command, shown):
        m = re.fullmatch(r"TEMPORAX ([^<>]*?)(?: < (\S+))?(?: > (\S+))?", command)
        if not m:
            raise ExampleError(f"{self.where()}: cannot read {command!r}")
        case = self.new_case(m.group(1).strip())
        # A write into the environment is kept by the session on the hosted
        # builds, as DOS keeps it; without one they say it was not kept.
        if re.search(r"(?:^|\s)[-/]?[VvEe]\S", case["words"]):
            case.setdefault("envout", {})
        if m.group(2):
            name = m.group(2).upper()
            case["stdin"] = "" if name == "NUL" else self.files[name]
        _screen(case, shown, self.where())
        if m.group(3):
            if "stdout" in case:
                raise ExampleError(f"{self.where()}: output shown for a redirected run")
            self.redirected[m.group(3).upper()] = case

    def type_file(self, name, shown):
        name = name.upper()
        if name in self.redirected:
            case = self.redirected.pop(name)
            if shown:
                case["stdout"] = "".join(line + "\n" for line in shown)
        else:
            self.files[name] = "".join(line + "\r\n" for line in shown)
            if name.endswith(".BAT"):
                self.batches[name] = shown

    def batch(self, name, shown):
        lines = self.batches[name]
        values = {}     # variables whose value is known, by name
        written = {}    # variables written by a run of the batch: the row
        env = dict(self.env)
        screen = list(shown)

        def settle(var, value):
            if var in written:
                old = written[var].setdefault("envout", {}).get(var)
                if old is not None and old != value:
                    raise ExampleError(f"{self.where()}: {var} shown as {old!r} and {value!r}")
                written[var]["envout"][var] = value
            elif env.get(var) != value:
                raise ExampleError(f"{self.where()}: {var} is not written by the batch file")
            values[var] = value

        def echo(text):
            if not screen:
                raise ExampleError(f"{self.where()}: nothing shown for ECHO {text}")
            rx, names = _template(text)
            m = rx.fullmatch(screen[0])
            if not m:
                return False
            screen.pop(0)
            for var, value in zip(names, m.groups()):
                settle(var, value)
            return True

        for line in lines:
            upper = line.upper()
            if upper in ("@ECHO OFF", "ECHO OFF") or upper.split(" ")[0] == "REM":
                continue
            if upper.startswith("SET "):
                var, _, value = line[4:].partition("=")
                env[var.upper()] = value
                self.env = dict(env)
            elif upper.startswith("TEMPORAX "):
                saved = self.env
                self.env = env
                case = self.new_case(line[len("TEMPORAX "):].strip())
                self.env = saved
                for word in case["words"].split():
                    w = word[1:] if len(word) > 1 and word[0] in "-/" else word
                    if w[:1].upper() in ("V", "E") and len(w) > 1:
                        written[w[1:].upper()] = case
            elif upper.startswith("ECHO "):
                if not echo(line[5:]):
                    raise ExampleError(f"{self.where()}: {screen[0]!r} is not ECHO {line[5:]}")
            elif upper.startswith("IF "):
                m = re.fullmatch(r'IF "%(\w+)%"=="([^"]*)" ECHO (.*)', line)
                if not m:
                    raise ExampleError(f"{self.where()}: cannot read {line!r}")
                if screen and echo(m.group(3)):
                    settle(m.group(1).upper(), m.group(2))
            # Other lines (COPY, ...) show nothing; they are not run.
        if screen:
            raise ExampleError(f"{self.where()}: {screen[0]!r} shown, but no line of {name} writes it")
        for var, case in written.items():
            if var not in values:
                raise ExampleError(f"{self.where()}: {name} never shows {var}")

    def read(self, block):
        for command, shown in _split_commands(block):
            upper = command.upper()
            if upper.startswith("TEMPORAX ") or upper == "TEMPORAX":
                self.run(command, shown)
                continue
            if shown and not upper.startswith(("TYPE ", "SET ")) and upper + ".BAT" not in self.batches:
                raise ExampleError(f"{self.where()}: lines shown after {command!r}")
            if upper.startswith("REM"):
                m = re.fullmatch(r"REM Now is " + STAMP, command)
                if m:
                    self.now = m.group(1)
                m = re.fullmatch(r"REM (\S+) was last written " + STAMP, command)
                if m:
                    self.stamps[m.group(1).upper()] = m.group(2)
                    self.files.setdefault(m.group(1).upper(), "")
            elif upper.startswith("SET "):
                var, _, value = command[4:].partition("=")
                self.env[var.upper()] = value
            elif upper.startswith("TYPE "):
                self.type_file(command[5:].strip(), shown)
            elif upper + ".BAT" in self.batches:
                self.batch(upper + ".BAT", shown)
            else:
                raise ExampleError(f"{self.where()}: cannot check {command!r}")
        if self.redirected:
            raise ExampleError(f"{self.where()}: {sorted(self.redirected)} written but never shown")
        return self.cases


# The sample columns of the manual's two tables, at the fixed moment: the
# FormFlags table (value, name, sample) and the truncation levels of Z.
FORM_ROW = re.compile(r"  ( *(?:\d+|-))  +(\d+)  (Form\w+|\(no bit\)|\(no meaning\)) +(\S.*)")
TRUNCATE_ROW = re.compile(r" {5}([ \d]\d)  \S.*? {2,}(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")


def table_rows(lines):
    found = []
    for n, text in enumerate(lines, 1):
        m = FORM_ROW.fullmatch(text)
        if m and not m.group(4).startswith("("):
            found.append((n, {"words": f"F{m.group(2)} PX", "stdout": f"SET X={m.group(4)}\n"}))
        m = TRUNCATE_ROW.fullmatch(text)
        if m:
            found.append((n, {"words": f"Z{int(m.group(1))} PX", "stdout": f"SET X={m.group(2)}\n"}))
    return found


def examples_of(path):
    """Every DOS example of a text, and the samples of its tables, as e2e
    cases: [(line, case values)]."""
    lines = read_lines(path)
    found = []
    for line, block in dos_sessions(lines):
        for case in Session(path, line).read(block):
            found.append((line, case))
    if path == MANUAL:
        found += table_rows(lines)
    return found


def named(found, source):
    """Gives every case a unique name: its words, and a count when repeated."""
    seen = {}
    out = []
    for line, case in found:
        # Names stay ASCII: the byte AAh of a word is written \xaa.
        name = (case["words"] or "(no words)").encode("latin-1").decode("ascii", "backslashreplace")
        seen[name] = seen.get(name, 0) + 1
        if seen[name] > 1:
            name += f" #{seen[name]}"
        out.append((name, line, case))
    return out


KEY_ORDER = ["now", "env", "files", "stamps", "stdin", "words", "stdout", "con", "exit", "envout", "dos", "dosbox",
             "freedos"]


def render(path):
    source = os.path.basename(path)
    out = [f"# Every example of {source}, one row each. Generated by tests/docs/examples.py",
           "# from the text; change the text and run `python3 tests/docs/examples.py write`.",
           "# The test docs_examples fails when this file and the text disagree.", ""]
    for name, line, case in named(examples_of(path), source):
        out.append(f"[{name}]")
        out.append(f"# {source} line {line}")
        for key in KEY_ORDER:
            if key in case:
                out.append(f"{key} = {ascii(case[key])}")
        out.append("")
    return "\n".join(out)


def unchecked_dos_lines(path):
    """Indented lines that look like a TEMPORAX command but lie in no session."""
    lines = read_lines(path)
    inside = set()
    for line, block in dos_sessions(lines):
        inside.update(range(line, line + len(block)))
    # Sessions at the cmd.exe prompt C:\Work> are run by the Wine test
    # (tests/wine/run_wine.py --sessions).
    for line, block in dos_sessions(lines, WINDOWS_PROMPT):
        inside.update(range(line, line + len(block)))
    bad = []
    for n, text in enumerate(lines, 1):
        # Examples stand at 2 to 4 spaces in the manual, in code blocks of 4
        # in the README (whose list items continue at 2).
        if n in inside or not re.match(r" {4}\S" if path == README else r" {2,4}\S", text):
            continue
        body = text.strip()
        if body.startswith("TEMPORAX 16-bit"):  # the banner, quoted
            continue
        if body.startswith(PROMPT) or re.match(r"TEMPORAX\s", body):
            bad.append((n, text))
        elif path == README and re.search(r"\btemporax\b(?![-_])", body, re.I) \
                and not body.startswith("$ ") and "cmake" not in body:
            bad.append((n, text))
    return bad


def check():
    problems = []
    for path, case_file in CASE_FILES.items():
        source = os.path.basename(path)
        try:
            want = {name: (line, case) for name, line, case in named(examples_of(path), source)}
        except ExampleError as e:
            problems.append(str(e))
            continue
        if not want:
            problems.append(f"{source}: no examples found")
        rows = {}
        if os.path.exists(case_file):
            rows = {c.name: c for c in table.parse(case_file)}
        for name, (line, case) in want.items():
            row = rows.get(name)
            if row is None:
                problems.append(f"{source} line {line}: the example {name!r} has no row in {case_file}")
                continue
            got = dict(row.values)
            if got != case:
                problems.append(f"{source} line {line}: the row {name!r} differs from the text:\n"
                                f"      text {case}\n      row  {got}")
        for name in rows:
            if name not in want:
                problems.append(f"{case_file}: the row {name!r} is no example of {source}")
        for n, text in unchecked_dos_lines(path):
            problems.append(f"{source} line {n}: an example outside any checked session: {text.strip()!r}")
    return problems


def roff_unescape(s):
    return s.replace("\\(aq", "'").replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")


def page_examples(lines):
    """The manual page's lines with its examples (between .EX and .EE,
    unindented) indented as the other texts indent theirs, and every other
    line blank, so that the line numbers stay the page's."""
    shown, inside = [], False
    for text in lines:
        if text.startswith((".EX", ".EE")):
            inside = text.startswith(".EX")
            shown.append("")
        else:
            shown.append(INDENT + text if inside else "")
    return shown


def doc_sessions(kind, lines):
    """(line number, commands, lines spanned) of each shell session of a
    text of the given kind ("manual", "readme" or "manpage")."""
    if kind == "manpage":
        lines, unescape = page_examples(lines), roff_unescape
    else:
        unescape = lambda s: s  # noqa: E731
    for n, commands in shell_sessions(lines, unescape):
        yield n, commands, sum(1 + len(shown) for _, shown in commands)


def shell_examples(docs=None):
    """(path, line, commands) of every shell session of the texts (the
    source's three, unless docs names others as installed_docs does)."""
    found = []
    for path, kind, lines in source_docs() if docs is None else docs:
        found += [(path, n, c) for n, c, _ in doc_sessions(kind, lines)]
    return found


# A session sets the clock itself when one of its commands assigns
# TEMPORAX_NOW (as a prefix, or exported).
SETS_CLOCK = re.compile(r"(?<![\w$])TEMPORAX_NOW=")
# A line that looks like a command with the fixed clock: it must be one of
# those sessions, or the test would never run it.
CLOCK_COMMAND = re.compile(r"(?i)\bTEMPORAX_NOW=\S*\s+temporax\b|\b(?:export|set)\s+TEMPORAX_NOW=")


def fixed_clock_examples(docs):
    """The sessions of the texts that set TEMPORAX_NOW, as shell_examples
    gives them, and the problems: a text without one, and a line that looks
    like a fixed-clock command outside them."""
    found, problems = [], []
    for path, kind, lines in docs:
        covered = set()
        mine = 0
        for n, commands, span in doc_sessions(kind, lines):
            if any(SETS_CLOCK.search(command) for command, _ in commands):
                found.append((path, n, commands))
                covered.update(range(n, n + span))
                mine += 1
        if not mine:
            problems.append(f"{os.path.basename(path)}: no shell example sets TEMPORAX_NOW")
        for n, text in enumerate(lines, 1):
            if n not in covered and CLOCK_COMMAND.search(text):
                problems.append(f"{os.path.basename(path)} line {n}: a fixed-clock command outside"
                                f" any \"$ \" session: {text.strip()!r}")
            # faketime cannot reach the static program that is installed.
            if "faketime" in text.lower():
                problems.append(f"{os.path.basename(path)} line {n}: a faketime recipe: {text.strip()!r}")
    return found, problems


# bash's own quoting, $'...', which dash (Debian's /bin/sh) lacks: a session
# that uses it is for bash (and ksh and zsh), and its text must say so.
BASH_ONLY = re.compile(r"\$'")


def shells_of(commands):
    """The shells a session is run with: dash as well as bash, unless it uses
    bash's own quoting."""
    return ["bash"] if any(BASH_ONLY.search(c) for c, _ in commands) else ["bash", "dash"]


def session_outputs(commands, bindir, now, shell="bash"):
    """Runs one session's commands with the shell, one shell for the whole
    session, with bindir first on PATH, at the moment now (a "YYYY-MM-DD
    HH:MM:SS" handed over as TEMPORAX_NOW), or on the real clock when now is
    None; [(standard output, standard error)] of each command, as Latin-1."""
    with tempfile.TemporaryDirectory(prefix="temporax-doc-") as work:
        script = ["set +e"]
        for k, (command, _) in enumerate(commands):
            script.append(f"{{ {command}\n}} >{work}/out.{k} 2>{work}/err.{k}")
        with open(os.path.join(work, "session.sh"), "w", encoding="latin-1") as f:
            f.write("\n".join(script) + "\n")
        env = {
            "PATH": bindir + ":/usr/bin:/bin",
            "HOME": work,
            "TZ": table.DEFAULT_TZ,
            "LC_ALL": "C",
        }
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        if now is not None:
            env.update(table.frozen_clock(now))
        subprocess.run([shell, "session.sh"], cwd=work, env=env, timeout=60, check=False)
        return [tuple(open(os.path.join(work, f"{kind}.{k}"), "rb").read().decode("latin-1")
                      for kind in ("out", "err")) for k in range(len(commands))]


def run_sessions(sessions, bindir, now, shell="bash"):
    """Runs each session (session_outputs) and compares what each command
    writes with what the text shows under it."""
    problems = []
    for path, line, commands in sessions:
        where = f"{os.path.basename(path)} line {line}" + ("" if shell == "bash" else f" ({shell})")
        outputs = session_outputs(commands, bindir, now, shell)
        for (command, shown), (got_out, got_err) in zip(commands, outputs):
            want_out = "".join(s + "\n" for s in shown if not s.startswith(CON_PREFIX))
            # On the terminal a run-time error line shows once; captured
            # apart, it is on standard output and on the console both,
            # unless the command sends its streams elsewhere itself.
            want_err = "".join(s + "\n" for s in shown if s.startswith(CON_PREFIX)
                               or (">" not in command and re.fullmatch(r"Runtime error \d{3} at \w+\.", s)))
            if got_out != want_out or got_err != want_err:
                problems.append(f"{where}: $ {command}\n      shown  {want_out!r} {want_err!r}\n"
                                f"      got    {got_out!r} {got_err!r}")
    return problems


def program_folder(binary):
    """A folder holding the binary under test as temporax, by which name the
    examples call it (it may be built under another)."""
    bindir = tempfile.mkdtemp(prefix="temporax-bin-")
    atexit.register(shutil.rmtree, bindir, True)
    os.symlink(os.path.abspath(binary), os.path.join(bindir, "temporax"))
    return bindir


def run_shell(binary):
    bindir = program_folder(binary)
    sessions = shell_examples()
    if not sessions:
        return ["no shell examples found"]
    problems = run_sessions(sessions, bindir, table.DEFAULT_NOW)
    # Every session but those in bash's own quoting runs as printed in dash,
    # the POSIX shell of Debian's /bin/sh, too; a missing dash is a problem.
    if shutil.which("dash") is None:
        return problems + ["dash is not installed: the POSIX shell examples cannot run in it"]
    posix = [(path, line, c) for path, line, c in sessions if "dash" in shells_of(c)]
    problems += run_sessions(posix, bindir, table.DEFAULT_NOW, shell="dash")
    # A text that uses $'...' says which shells take it.
    for path, kind, lines in source_docs():
        text = "\n".join(lines)
        if BASH_ONLY.search(text) and not re.search(r"\bbash\b", text):
            problems.append(f"{os.path.basename(path)} types $'...' without naming bash")
    return problems


def run_fixed_clock(prefix):
    """The fixed-clock examples of the texts installed under prefix, run
    with prefix/bin first on PATH and no clock but the one each sets; and
    no faketime recipe in the texts or in --help."""
    try:
        docs = installed_docs(prefix)
    except OSError as e:
        return [f"{e.filename} is not installed"]
    sessions, problems = fixed_clock_examples(docs)
    program = os.path.join(prefix, "bin", "temporax")
    if not os.access(program, os.X_OK):
        return problems + [f"{program} is not installed"]
    usage = subprocess.run([program, "--help"], capture_output=True, timeout=60).stdout
    if b"faketime" in usage.lower():
        problems.append("temporax --help gives a faketime recipe")
    return problems + run_sessions(sessions, os.path.join(prefix, "bin"), None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("action", choices=["write", "check", "shell"])
    ap.add_argument("--binary")
    args = ap.parse_args()
    if args.action == "write":
        for path, case_file in CASE_FILES.items():
            with open(case_file, "w", encoding="ascii") as f:
                f.write(render(path))
        return 0
    problems = check() if args.action == "check" else run_shell(args.binary)
    for p in problems:
        print("FAIL " + p)
    print("examples agree" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
