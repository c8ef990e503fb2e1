"""What the harnesses of the DOS machines share: the batch lines and the
folder of each case of the shared end-to-end table, and the check of what a
case left behind against the same expected texts as the host runner.

Each case has its own folder (T0001, T0002, ...) with its files, its standard
input (IN) and its environment (VARS); the batch file, for each case:

  - resets the top-level environment to the block saved at the start, with
    the case's variables (TXTOOL R),
  - fixes the DOS clock and the real-time clock to the case's Now (the
    machine's own way),
  - clears the screen and runs the program with standard input and output
    redirected to the case's files (standard input is the console, with
    keys typed ahead by TXTOOL K, where the case gives `keys`); a command
    tail that a batch file would change, or a run with little `free`
    memory, goes through TXTOOL X instead,
  - records the error level, the text screen (TXTOOL C), the top-level
    environment block where the case checks it (TXTOOL D) and what else the
    machine records.

A line end "\\n" of an expected text is CR LF here, and the console text is
laid out on an 80x25 text screen as DOS's console would show it, then compared
cell by cell.

A case marked `dos = "reason"` runs on no DOS machine; one marked with a
machine's own key (`dosbox = "reason"`, `freedos = "reason"`) does not run on
that machine. A case that uses what the machine lacks and carries no such mark
is an error of the table, not a skip.
"""

import datetime
import os
import re
import shutil

import cases as table

# What a batch line passes to a program unchanged: printable ASCII, TAB and
# the bytes above 127, but not the redirection characters.
BATCH_SAFE = re.compile(rb"[\t\x20-\x7e\x80-\xff]*")
BATCH_UNSAFE_CHARS = b"<>|"
DOS_NAME = re.compile(r"[A-Z0-9_$~!#&@^'()\-{}]{1,8}(\.[A-Z0-9_$~!#&@^'()\-{}]{1,3})?")
MAX_TAIL = 126
DEFAULT_DOS_VERSION = "5.0"


class TableError(Exception):
    pass


def dos_crlf(data):
    """An expected text as DOS writes it: each LF becomes CR LF."""
    return data.replace(b"\n", b"\r\n")


def dos_path_parts(name):
    parts = re.split(r"[\\/]", name)
    for p in parts:
        if not DOS_NAME.fullmatch(p):
            raise TableError(f"file name {name!r} is not an upper-case 8.3 DOS name")
    return parts


def case_words(case):
    """The command tail's words as bytes, or a TableError."""
    if "words" not in case.values and "argv" in case.values:
        raise TableError("argv without words cannot be passed on DOS")
    return table.latin1(case.get("words", ""))


# --- The console as DOS shows it -------------------------------------------


class Screen:
    """An 80x25 text screen written as DOSBox's CON device writes it: TAB to
    the next multiple of 8, CR to column 0, LF one row down, BS one left, BEL
    unshown, a full row wraps and the bottom row scrolls."""

    def __init__(self, cols=80, rows=25):
        self.cols = cols
        self.rows = rows
        self.cells = [[0x20] * cols for _ in range(rows)]
        self.row = 0
        self.col = 0

    def _down(self):
        self.row += 1
        if self.row == self.rows:
            self.cells.pop(0)
            self.cells.append([0x20] * self.cols)
            self.row = self.rows - 1

    def _put(self, b):
        if b == 0x0D:
            self.col = 0
        elif b == 0x0A:
            self._down()
        elif b == 0x08:
            if self.col > 0:
                self.col -= 1
        elif b == 0x07:
            pass
        else:
            self.cells[self.row][self.col] = b
            self.col += 1
            if self.col == self.cols:
                self.col = 0
                self._down()

    def write(self, data):
        for b in data:
            if b == 0x09:
                self._put(0x20)
                while self.col % 8:
                    self._put(0x20)
            else:
                self._put(b)
        return self

    def text(self):
        """What the screen shows, rows up to the cursor, trailing blanks cut."""
        lines = [bytes(r).rstrip(b" ") for r in self.cells[: self.row]]
        last = bytes(self.cells[self.row][: self.col])
        return b"\r\n".join(lines + [last]) if lines else last


def read_screen(path):
    data = open(path, "rb").read()
    cols, rows, col, row = data[0], data[1], data[2], data[3]
    cells = data[4:]
    screen = Screen(cols, rows)
    for r in range(rows):
        screen.cells[r] = list(cells[r * cols : (r + 1) * cols])
    screen.row, screen.col = row, col
    return screen


# --- The environment block --------------------------------------------------


def parse_block(data):
    entries = {}
    for entry in data.split(b"\0"):
        if not entry:
            break
        name, sep, value = entry.partition(b"=")
        if sep:
            entries.setdefault(name, value)
    return entries


# --- The batch file ---------------------------------------------------------


def batch_words(words, unsafe=b""):
    """The words as a batch line passes them, or None when it cannot; the
    bytes of `unsafe` are what the machine's shell also treats specially."""
    if not BATCH_SAFE.fullmatch(words) or any(c in words for c in BATCH_UNSAFE_CHARS + unsafe):
        return None
    return words.replace(b"%", b"%%")


def case_now(case):
    return datetime.datetime.strptime(case.get("now", table.DEFAULT_NOW), "%Y-%m-%d %H:%M:%S")


def now_args(case):
    now = case_now(case)
    weekday = now.isoweekday() % 7  # 0 = Sunday
    return b"%d %d %d %d %d %d %d" % (now.year, now.month, now.day, now.hour, now.minute, now.second, weekday)


def prepare_case(case, folder, machine):
    """Writes the case's folder and returns its batch lines. The machine
    supplies the lines that fix Now, the redirections of the program's line,
    the longest program line it passes as written and the bytes its shell
    treats specially (other lines go through TXTOOL X), the record of the
    error level and the records taken after it."""
    os.makedirs(folder)
    for name, content in (case.get("files") or {}).items():
        parts = dos_path_parts(name)
        path = os.path.join(folder, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(table.latin1(content))
    with open(os.path.join(folder, "IN"), "wb") as f:
        f.write(table.latin1(case.get("stdin", "")))
    with open(os.path.join(folder, "VARS"), "wb") as f:
        for name, value in (case.get("env") or {}).items():
            f.write(table.latin1(name) + b"=" + table.latin1(value) + b"\0")
    dos_name = os.path.basename(folder).encode()
    # The screen is cleared first, so that a complaint of the tool's shows
    # up in the case's console text.
    lines = [b"cd \\" + dos_name, b"cls", b"\\TXTOOL.COM R \\ENV0.BIN VARS"] + machine.clock_lines(case)
    version = case.get("dosver")
    if version:
        major, minor = version.split(".")
        lines.append(b"ver set %d %d" % (int(major), int(minor)))
    stdin, stdout = machine.redirections(case)
    batch = case.get("batch")
    if batch is not None:
        # Batch lines of the case itself, each with the case's standard input
        # and its standard output appended to OUT.
        if isinstance(batch, str):
            batch = [batch]
        with open(os.path.join(folder, "OUT"), "wb"):
            pass
        for line in batch:
            line = table.latin1(line)
            if line.upper().startswith(b"TEMPORAX "):
                line = b"\\TEMPORAX.COM" + line[len("TEMPORAX") :]
            lines.append(line + stdin + b">" + stdout)
    else:
        words = case_words(case)
        tail = b" " + words if words else b""
        if len(tail) > MAX_TAIL:
            raise TableError(f"the command tail has {len(tail)} characters; DOS passes at most {MAX_TAIL}")
        passed = batch_words(words, machine.unsafe)
        direct = None if passed is None else b"\\TEMPORAX.COM" + (b" " + passed if passed else b"")
        keys = case.get("keys")
        if keys is not None:
            # Standard input is the console, with the keys typed ahead.
            lines.append(b"\\TXTOOL.COM K " + table.latin1(keys))
            stdin = b""
        free = case.get("free")
        if free is None and direct is not None and len(direct) <= machine.max_line:
            lines.append(b" ".join(p for p in (direct, stdin, stdout) if p))
        else:
            with open(os.path.join(folder, "TAIL"), "wb") as f:
                f.write(tail)
            run = b"\\TXTOOL.COM X TAIL \\TEMPORAX.COM" + (b"" if free is None else b" %d" % free)
            lines.append(b" ".join(p for p in (run, stdin, stdout) if p))
    # The error level first: any later program would replace it. The block
    # is written out only for a case that checks it: each program run costs.
    lines += [machine.exit_record, b"\\TXTOOL.COM C SCREEN"]
    if case.get("envout") is not None:
        lines.append(b"\\TXTOOL.COM D ENVOUT")
    lines += machine.records
    if version:
        major, minor = DEFAULT_DOS_VERSION.split(".")
        lines.append(b"ver set %d %d" % (int(major), int(minor)))
    return lines


# --- Checking one case ------------------------------------------------------


def fat_stamp_text(date, time_word):
    return "%04d-%02d-%02d %02d:%02d:%02d" % (
        (date >> 9) + 1980, (date >> 5) & 15, date & 31, time_word >> 11, (time_word >> 5) & 63, (time_word & 31) * 2)


def check_case(case, folder):
    def read(name):
        path = os.path.join(folder, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    problems = []
    exit_text = read("EXIT")
    if exit_text is None:
        return ["the case did not run (no EXIT)"]
    got_out = read("OUT") or b""
    want_out = dos_crlf(table.latin1(case.get("stdout", "")))
    if case.get("stdoutto") is None and got_out != want_out:
        problems.append(f"stdout: got {got_out!r}, want {want_out!r}")
    want_exit = case.get("exit", 0)
    if int(exit_text) != want_exit:
        problems.append(f"exit: got {int(exit_text)}, want {want_exit}")
    got_screen = read_screen(os.path.join(folder, "SCREEN"))
    want_con = dos_crlf(table.latin1(case.get("con", "")))
    want_screen = Screen(got_screen.cols, got_screen.rows).write(want_con)
    if (got_screen.cells, got_screen.row, got_screen.col) != (want_screen.cells, want_screen.row, want_screen.col):
        problems.append(f"console: got {got_screen.text()!r}, want {want_screen.text()!r}"
                        f" (cursor {got_screen.row},{got_screen.col} vs {want_screen.row},{want_screen.col})")
    envout = case.get("envout")
    if envout is not None:
        block = parse_block(read("ENVOUT") or b"")
        for name, value in envout.items():
            got = block.get(table.latin1(name))
            want = None if value is None else table.latin1(value)
            if got != want:
                problems.append(f"environment {name}: got {got!r}, want {want!r}")
    for name, content in (case.get("filesout") or {}).items():
        got = read(os.path.join(*dos_path_parts(name)))
        if got != table.latin1(content):
            problems.append(f"file {name}: got {got!r}, want {table.latin1(content)!r}")
    stampset = case.get("stampset")
    if stampset is not None:
        got = []
        for line in (read("STAMPS") or b"").decode().splitlines():
            _handle, date, time_word = (int(x, 16) for x in line.split())
            got.append(fat_stamp_text(date, time_word))
        if got != list(stampset):
            problems.append(f"stamps set: got {got}, want {list(stampset)}")
    return problems


# --- Choosing the cases -----------------------------------------------------


def collect(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".txt"))
        else:
            files.append(p)
    return files


def remark(case):
    """A batch-file remark naming the case. It keeps letters and digits only:
    DOSBox redirects and expands even on a rem line."""
    return b"rem " + re.sub(r"[^A-Za-z0-9 ]", " ", case.where()).encode()


class Selection:
    """The cases of the table that a machine runs, each prepared in a folder
    of its own under `work` by `machine.prepare`, with the skipped cases and
    the errors of the table counted and reported."""

    def __init__(self, paths, machine, work):
        self.runs = []  # (case, folder, batch lines)
        self.skipped = 0
        self.errors = 0
        for path in collect(paths):
            for case in table.parse(path):
                reason = case.get("dos") or case.get(machine.mark)
                if reason:
                    self.skipped += 1
                    print(f"skip {case.where()}: {reason}")
                    continue
                folder = os.path.join(work, "T%04d" % (len(self.runs) + 1))
                try:
                    used = [k for k in machine.unsupported if k in case.values]
                    if used:
                        raise TableError(f"{', '.join(used)}: {machine.unsupported[used[0]]}")
                    lines = machine.prepare(case, folder)
                except TableError as e:
                    self.errors += 1
                    print(f"ERROR {case.where()}: {e}; mark the case {machine.mark} = \"reason\"")
                    shutil.rmtree(folder, ignore_errors=True)
                    continue
                self.runs.append((case, folder, [remark(case)] + lines))


def report(runs, problems_of, machine_name, skipped):
    """Checks each run case, prints the failures and the totals, and returns
    the number of failures, a pending case that passes counted as one."""
    failed = 0
    checked = 0
    pending_passed = []
    for case, folder in runs:
        problems = problems_of(case, folder)
        pending = case.get("pending")
        if pending:
            if problems:
                print(f"pending {case.where()} ({pending}): {problems[0]}")
            else:
                pending_passed.append(case)
            continue
        checked += 1
        if problems:
            failed += 1
            print(f"FAIL {case.where()} in {os.path.basename(folder)}")
            for p in problems:
                print("    " + p)
    print(f"{checked - failed} of {checked} {machine_name} cases passed, "
          f"{len(runs) - checked} pending, {skipped} marked not for {machine_name}")
    for case in pending_passed:
        print(f"FAIL {case.where()}: passes now; remove its pending mark")
    return failed + len(pending_passed)


def conclude(runs, problems_of, machine_name, skipped, errors, work, keep):
    """Reports the run cases and returns the runner's exit code and whether
    its work folder stays: kept when asked for, and after any failure or
    error, so that the cases can be looked at."""
    failed = report(runs, problems_of, machine_name, skipped)
    if keep or failed or errors:
        print(f"work folder kept: {work}")
        keep = True
    return (1 if failed or errors else 0), keep
