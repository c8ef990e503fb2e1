"""The shared end-to-end table: one parser for the host runner and the DOSBox
harness, so that both builds are held to the same expected texts.

A case file holds cases like this:

    # a remark
    [bad option letter]
    words = "x5"
    con = " TEMPORAX: X = Bad option\\n"
    exit = 3

Each value is a Python expression of literals; a line that begins with white space continues
the value above it. Texts are bytes in Latin-1 (so "\\x9c" is the byte 9Ch);
line ends in expected texts are written "\\n" and mean CR LF on DOS.

Keys:
  words   the command line: words separated by spaces (default: no words)
  argv    instead of words, a list of parameters (host only)
  now     the frozen clock, "YYYY-MM-DD HH:MM:SS" (default 2006-04-29 12:34:56),
          handed to the hosted builds as TEMPORAX_NOW
  tz      the host's time zone (default America/New_York, which is not UTC)
  env     variables for the program's environment, a dict
  stdin   standard input (default empty)
  files   files to create in the working folder, name -> content
  stdout  expected standard output (default empty)
  con     expected console text (default empty)
  exit    expected exit code (default 0)
  envout  variables expected in the top-level environment after the run,
          name -> value, or None for "absent"
  session   on the host, the session file (TEMPORAX_DOSMEM) as it is before
            the run; with envout or sessionout, the run has a session file
            too, created by the program on first use when session is not given
  sessionout  on the host, the session file's whole text after the run
  filesout  files expected after the run, name -> content
  stamps  file modification times to set before the run, name -> local
          "YYYY-MM-DD HH:MM:SS" (set with touch -d in the case's time zone)
  stampsout  modification times expected after the run, in the same form
  readonly   names of files to make read-only before the run
  modes   on the host and under Wine, file permission bits to give files
          before the run, name -> mode (0o222: writable, not readable)
  tmpfs   True: the case's folder is on a tmpfs (/dev/shm), which holds
          any stamp (ext4 cuts one after 2446 short); a stamp may then be
          "@SECONDS" since 1970
  owners  on the host, run as root: the owner to give files before the run,
          name -> user (another user's file, or the asuser's own)
  asuser  on the host, run the program as this unprivileged user when the
          tests run as root (file permissions mean nothing to root)
  stdoutto  on the host, a file or device that standard output goes to (such
            as /dev/full); stdout is then not compared
  stdinfrom  on the host, a file or folder of the case's folder that is
            standard input (as "< D" gives it)
  stdinclosed  on the host, True: the program starts with standard input
            closed (no file descriptor 0)
  interrupt  on the host, the console text to wait for (a prompt of the
             pause command); then the program gets SIGINT, as from Ctrl-C
  host    a reason, when the case cannot run on the host
  dos     a reason, when the case cannot run on DOS
  dosbox  a reason, when the case cannot run in DOSBox (it still runs on
          FreeDOS)
  freedos  a reason, when the case cannot run on FreeDOS (it still runs in
           DOSBox)
  windows a reason, when the case cannot hold for temporax.exe on Windows
          (tests/wine/run_wine.py runs the rest through cmd.exe under Wine;
          "batch" lines run there too, in cmd.exe)
  fulldisk  under Wine, files on a full disk, name -> content: the case's
            folder FULL is a small file system of its own (a 64 KiB tmpfs
            the runner mounts, as root) holding them and a filler that takes
            the rest of its room

Keys of the DOS runs only (tests/dosbox/run_dosbox.py, run_freedos.py):
  batch     batch-file lines run in place of the program's own line (a line
            that begins "TEMPORAX " runs the program); each line gets the
            case's standard input and appends to the standard output checked
  dosver    the DOS version DOSBox reports for the case, "3.20"
  stampset  the stamps the run passed to set a file's stamp, in order, as
            "YYYY-MM-DD HH:MM:SS" (DOSBox ignores the set itself)
  keys      standard input is the console, with these keys typed ahead into
            the BIOS buffer ("~" is Enter, which the console gives as a CR;
            "^" is Ctrl-C)
  free      the paragraphs (16 bytes) of memory left free for the program
            and its copy of the environment (TXTOOL X takes the rest while
            it runs)
  pending   a reason, when the case waits for a command not built yet: it
            runs and is reported, its failure fails nothing, and once it
            passes the run fails until the mark is removed
  dirshows  on FreeDOS, the line that FreeCOM's DIR shows for a file after
            the run, name -> line
  enter     on FreeDOS, the console text to wait for (a prompt of the pause
            command); then Enter is typed on the keyboard, which is the
            program's standard input (`interrupt` types Ctrl-C the same way)

  driveb    on FreeDOS, drive B: as "write-protected" (the full disk) or
            "empty" (no disk in the drive)

On FreeDOS, `stamps` are set and `stampsout` read in the FAT directory,
`readonly` is the read-only attribute, and `stdoutto` sends standard output
to a file on a full disk, or "CON" to the console.
"""

import re

DEFAULT_NOW = "2006-04-29 12:34:56"
DEFAULT_TZ = "America/New_York"

KNOWN_KEYS = {
    "words", "argv", "now", "tz", "env", "stdin", "files", "stdout", "con",
    "exit", "envout", "filesout", "host", "dos", "session", "sessionout",
    "stamps", "stampsout", "readonly", "asuser", "stdoutto", "interrupt", "stdinclosed", "stdinfrom",
    "batch", "dosver", "stampset", "pending", "dosbox", "freedos", "enter", "keys", "free", "dirshows",
    "windows", "driveb", "fulldisk", "modes", "owners", "tmpfs",
}


class Case:
    def __init__(self, name, source, line):
        self.name = name
        self.source = source
        self.line = line
        self.values = {}

    def get(self, key, default=None):
        return self.values.get(key, default)

    @property
    def argv(self):
        if "argv" in self.values:
            return list(self.values["argv"])
        words = self.values.get("words", "")
        return [w for w in words.split(" ") if w]

    def where(self):
        return f"{self.source}:{self.line} [{self.name}]"


def read_sections(path, new_section, key_of, builtins=None):
    """The sections of a table file: "[name]" opens one (new_section(name,
    path, line) makes it), "key = value" lines fill its values, a value
    going on over indented lines; blank lines and "#" lines are passed
    over. A value is a Python expression of the file's own (253 * "a"), with
    only `builtins` to call. key_of(key, number) says what a key is stored
    as, or stops on a key the table does not know. Stops on any other line,
    a key given twice, or two sections of one name."""
    sections = []
    current = key = text = None
    key_line = 0

    def finish():
        nonlocal key, text
        if key is None:
            return
        try:
            current.values[key] = eval(text.strip(), {"__builtins__": builtins or {}}, {}) if text.strip() else ""
        except Exception as e:  # noqa: BLE001 - any fault in a value is the file's
            raise SystemExit(f"{path}:{key_line}: bad value for {key}: {e}")
        key = text = None

    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if key is not None and line[:1] in (" ", "\t") and line.strip():
                text += "\n" + line
                continue
            finish()
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            m = re.fullmatch(r"\[(.+)\]", stripped)
            if m:
                current = new_section(m.group(1), path, number)
                sections.append(current)
                continue
            m = re.fullmatch(r"([a-z]+(?:\.[a-z]+)?)\s*=\s?(.*)", line)
            if not m or current is None:
                raise SystemExit(f"{path}:{number}: cannot read {line!r}")
            key = key_of(m.group(1), number)
            if key in current.values:
                raise SystemExit(f"{path}:{number}: {key} given twice")
            text, key_line = m.group(2), number
        finish()
    names = [s.name for s in sections]
    dupes = sorted({n for n in names if names.count(n) > 1})
    if dupes:
        raise SystemExit(f"{path}: duplicate section names {dupes}")
    return sections


def parse(path):
    def key_of(key, number):
        if key not in KNOWN_KEYS:
            raise SystemExit(f"{path}:{number}: unknown key {key}")
        return key

    return read_sections(path, Case, key_of)


def frozen_clock(now):
    """Environment variables that fix Now at `now` ("YYYY-MM-DD HH:MM:SS") for
    a program started with them: the program's own TEMPORAX_NOW, which does
    not tick, so the hundredths are 0."""
    return {"TEMPORAX_NOW": now.replace(" ", "T", 1)}


def latin1(s):
    return s.encode("latin-1") if isinstance(s, str) else s
