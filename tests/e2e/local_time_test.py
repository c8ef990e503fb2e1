"""Local time in the static program and its dynamically linked twin against
Python's zoneinfo, in time zones of every form that TZ takes: rule strings
with each kind of offset and rule, strings that POSIX does not fully define
(out-of-range fields, malformed ones, a summer zone without rules), and every
zone file of the system's zoneinfo. The program reads TZ itself
(posix/tz_rule.cpp) before the C library does, and picks the instant of a
local time that a change of offset repeats or skips by its own rule
(emulated/local_instant.cpp), so every build gives the same time whatever
its C library.

The oracle is independent of the C library: zoneinfo reads a zone file
itself, and a rule string as the rule at the end of a zone file that has no
transitions; a local time is read with fold=0, the offset in force before a
change, which is the program's rule for the repeated and the skipped hour.
What each TZ means is this table's own statement: a rule as given, a summer
zone completed with M3.2.0,M11.1.0, UTC with a note, or a zone file. The
leap-second zones (right/) and a damaged zone file are each C library's to
read: there the glibc builds are held to Python's time module (glibc) and to
each other, and the musl build (--musl, the first program) to glibc within
a day (LOOSE_SECONDS).

Both directions go through files' stamps, many in one run, so that an
earlier conversion of the run could sway a later one: "X1 OA.DAT OB.DAT ..."
shows each stamp in local time (date, then the even second of the day), and
"T<moment> O*A.DAT T<moment> O*B.DAT ..." sets them from local moments, the
repeated hour among them first (a fresh process) and again after a summer
moment.

usage: local_time_test.py [--musl] TEMPORAX [TEMPORAX_DYNAMIC]"""
import calendar
import datetime
import io
import os
import struct
import subprocess
import sys
import tempfile
import time
import zoneinfo

ZONEINFO = "/usr/share/zoneinfo"
RULES = ",M3.2.0,M11.1.0"
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
NOTE = ' TEMPORAX: TZ="{}" Bad time zone; UTC is used'

# (TZ, how the program reads it): "rule" as given, "completed" with RULES,
# "utc" with the note, "file" a zone file, "libc" the C library's own way.
# A "libc rule" is a rule as given whose zero-based day (n) zoneinfo reads
# without the leap day, which POSIX counts: it is held to glibc.
ZONES = [
    ("UTC0", "rule"), ("", "rule"), ("<+0330>-3:30", "rule"), ("XYZ-5:45:30", "rule"),
    ("ABC+12:59:59", "rule"), ("ABC-23:59:59", "rule"), ("EST5EDT,M3.2.0,M11.1.0", "rule"),
    ("CET-1CEST,M3.5.0,M10.5.0/3", "rule"), ("AAA+1BBB,J60/2,J300/-1", "rule"),
    ("AAA-2BBB-3,60/0:30,300/26:15:01", "libc rule"), ("NZST-12NZDT,M9.5.0,M4.1.0/3", "rule"),
    ("AAA3BBB,M3.2.0/167,M11.1.0/-167:59:59", "rule"), ("AAA+1BBB,J1,J365", "rule"),
    ("AAA-2BBB,0,365", "libc rule"), ("<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "rule"),
    ("IST-1GMT0,M10.5.0,M3.5.0/1", "rule"), ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn-1", "rule"),
    ("EST5EDT4", "completed"), ("AAA-1BBB", "completed"), ("<+01>-1<+02>-2:30", "completed"),
    ("EST5EDT,M65535.1.0,M11.1.0", "utc"), ("ABC-25:70:70", "utc"), ("EST5EDT,J0,J365", "utc"),
    ("EST5EDT,0,366", "utc"), ("EST5EDT,M3.2.0/65535,M11.1.0", "utc"), ("ABC+-5", "utc"),
    ("EST5EDT,M 3. 2. 0,M11.1.0", "utc"), ("EST5EDT,M3.2,M11.1.0", "utc"),
    ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "utc"), ("EST5EDT,M13.1.0,M11.1.0", "utc"),
    ("EST5EDT,M3.6.0,M11.1.0", "utc"), ("FOO+99", "utc"), ("BAD", "utc"), ("EST 5", "utc"),
    (":", "utc"), (":No/Such_Zone", "utc"), ("Europe", "utc"), ("X" * 300 + "5", "utc"),
    ("EST5EDT", "file"), ("America/New_York", "file"), ("Australia/Lord_Howe", "file"),
    ("Asia/Kolkata", "file"), (":Europe/Dublin", "file"), ("America/Sao_Paulo", "file"),
    ("Europe/Berlin", "file"), (ZONEINFO + "/Pacific/Chatham", "file"),
    ("right/Europe/Berlin", "libc"), ("right/America/New_York", "libc"),
]

# Seconds since 1970: ordinary days, the hours around changes of summer time
# in both hemispheres, and the far future, where only a zone file's rule
# at its end applies.
MOMENTS = [
    315532800, 1146314096, 1173596400, 1173600000, 1194156000, 1194159600, 1206799200, 1224982800,
    1238857200, 1254578400, 1711846800, 1730005200, 2147483647, 2524608000, 4102444799, 4354300800,
]

# Local moments to stamp: the repeated autumn hour first, in a fresh
# process, and again after a summer moment; the skipped spring hour; both in
# the United States, Europe and New Zealand, before and after 2007, and in
# the far future.
LOCAL = [
    "2024-10-27 02:30:00", "2024-07-15 12:00:00", "2024-10-27 02:30:00", "2024-03-31 02:30:00",
    "2024-11-03 01:30:00", "2024-03-10 02:30:00", "2007-11-04 01:30:00", "2007-03-11 02:30:00",
    "2006-10-29 01:30:00", "2006-04-02 02:30:00", "2024-04-07 02:30:00", "2024-09-29 02:30:00",
    "2099-10-25 02:30:00", "2099-03-29 02:30:00", "1980-01-01 00:00:00", "2107-12-31 23:59:58",
    "2006-04-29 12:34:56",
]


def tzif_from_rule(rule):
    """A version 2 zone file with no transitions, whose rule at the end is
    `rule`: zoneinfo then reads every moment by that rule."""
    head = b"TZif2" + b"\0" * 15 + struct.pack(">6l", 0, 0, 0, 0, 1, 4)
    body = struct.pack(">lBB", 0, 0, 0) + b"UTC\0"
    return zoneinfo.ZoneInfo.from_file(io.BytesIO(head + body + head + body + b"\n" + rule.encode() + b"\n"))


def zone_path(tz):
    name = tz[1:] if tz.startswith(":") else tz
    return name if name.startswith("/") else os.path.join(ZONEINFO, name)


def oracle_zone(tz, reading):
    try:
        if reading == "rule":
            return datetime.timezone.utc if tz == "" else tzif_from_rule(tz)
        if reading == "completed":
            return tzif_from_rule(tz + RULES)
    except ValueError:
        # Older zoneinfo (Python 3.11.2, Debian 12's) refuses rule times
        # past 24 hours, which POSIX allows: the C library reads the rule.
        return None
    if reading == "utc":
        return datetime.timezone.utc
    if reading == "file":
        with open(zone_path(tz), "rb") as f:
            return zoneinfo.ZoneInfo.from_file(f)
    return None  # "libc", "libc rule"


def libc_local(tz, t):
    os.environ["TZ"] = tz
    time.tzset()
    lt = time.localtime(t)
    # Back to UTC: glibc's gmtime counts the leap seconds of a right/ zone
    # that it has loaded.
    os.environ["TZ"] = "UTC0"
    time.tzset()
    return lt.tm_year, lt.tm_mon, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec


def libc_instant(tz, text):
    os.environ["TZ"] = tz
    time.tzset()
    y, mo, d, h, mi, sec = (int(v) for v in text.replace("-", " ").replace(":", " ").split())
    t = int(time.mktime((y, mo, d, h, mi, sec, 0, 0, -1)))
    os.environ["TZ"] = "UTC0"
    time.tzset()
    return t


def local_fields(zone, tz, t):
    if zone is None:
        return libc_local(tz, t)
    d = (EPOCH + datetime.timedelta(seconds=t)).astimezone(zone)
    return d.year, d.month, d.day, d.hour, d.minute, d.second


def instant(zone, text):
    d = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    return (d.replace(tzinfo=zone, fold=0) - EPOCH) // datetime.timedelta(seconds=1)


def stamp_line(fields):
    y, mo, d, h, mi, s = fields
    return f" TEMPORAX:  {y} {mo} {d}, {h * 3600 + mi * 60 + min(s, 59) // 2 * 2}"


def transitions(path):
    """The changes of a zone file's offset, [(instant, offset before, offset
    after)], from its 64-bit data (version 2 and later) or its 32-bit data."""
    data = open(path, "rb").read()
    if data[:4] != b"TZif":
        return []

    def block(at, size):
        isut, isstd, leap, count, types, chars = struct.unpack(">6l", data[at + 20:at + 44])
        at += 44
        times = struct.unpack(f">{count}{'q' if size == 8 else 'l'}", data[at:at + count * size])
        at += count * size
        index = data[at:at + count]
        at += count
        offsets = [struct.unpack(">l", data[at + 6 * k:at + 6 * k + 4])[0] for k in range(types)]
        end = at + 6 * types + chars + leap * (size + 4) + isstd + isut
        return times, index, offsets, end

    times, index, offsets, end = block(0, 4)
    if data[4:5] >= b"2":
        times, index, offsets, _ = block(end, 8)
    out = []
    for k in range(1, len(times)):
        out.append((times[k], offsets[index[k - 1]], offsets[index[k]]))
    return out


def moments_of(path):
    """For a zone file: instants around its changes within the stamps' years,
    and local times in the middle of each hour that a change repeats or
    skips, besides the common lists."""
    lo, hi = calendar.timegm((1980, 1, 2, 0, 0, 0)), calendar.timegm((2107, 12, 30, 0, 0, 0))
    changes = [c for c in transitions(path) if lo <= c[0] <= hi and c[1] != c[2]]
    step = max(1, len(changes) // 6)
    moments, local = [], []
    for t, before, after in changes[::step]:
        moments += [t - 1, t]
        middle = t + min(before, after) + abs(after - before) // 2
        middle -= middle % 2
        local.append((EPOCH + datetime.timedelta(seconds=middle)).strftime("%Y-%m-%d %H:%M:%S"))
    return moments, local


# What is the C library's to read ("libc", "libc rule"), musl reads
# otherwise than glibc: it counts no leap seconds in a right/ zone, and past
# the file's last change it keeps no rule of the zone; and it counts some
# days of a rule (n, and a day's 26:15:01) otherwise. No oracle here reads as
# musl does, so there the musl build (--musl) is held to glibc within a day
# of local time for each stamp and a day for each set moment: the same
# date-time give or take a zone's offset, as read, with no note and no error.
LOOSE_SECONDS = 86400


def seconds_of(line):
    """A stamp line's moment as seconds of a proleptic count, or None."""
    try:
        date, second = line.split("TEMPORAX:", 1)[1].split(",")
        y, m, d = (int(v) for v in date.split())
        return calendar.timegm((y, m, d, 0, 0, 0)) + int(second)
    except ValueError:
        return None


class Runner:
    def __init__(self, programs, work, musl=None):
        self.programs, self.work, self.musl = programs, work, musl
        self.failures, self.checked = [], 0

    def run(self, tx, tz, words):
        env = {"PATH": "/usr/bin:/bin", "TZ": tz, "TEMPORAX_NOW": "2000-01-01T00:00:00"}
        return subprocess.run([tx] + words, cwd=self.work, env=env, capture_output=True, text=True)

    def fail(self, what):
        self.failures.append(what)

    def console(self, r, tz, reading, what):
        """The console lines less the one note a TZ read as UTC must give."""
        lines = r.stderr.splitlines()
        note = NOTE.format(tz if len(tz) <= 40 else tz[:40] + "...")
        notes = [k for k, line in enumerate(lines) if "Bad time zone" in line]
        if reading == "utc":
            if len(notes) != 1 or lines[notes[0]] != note:
                self.fail(f"TZ={tz!r} {what}: want the one note {note!r}, got {r.stderr!r}")
        elif notes:
            self.fail(f"TZ={tz!r} {what}: a note for a zone that is read: {r.stderr!r}")
        return [line for k, line in enumerate(lines) if k not in notes]

    def check_zone(self, tz, reading, moments, local):
        loose = self.musl is not None and reading in ("libc", "libc rule")
        exact = [p for p in self.programs if not (loose and p == self.musl)]
        self.check_programs(exact, tz, reading, moments, local)
        if loose:
            self.check_programs([self.musl], tz, reading, moments, local, LOOSE_SECONDS)

    def check_programs(self, programs, tz, reading, moments, local, room=0):
        zone = oracle_zone(tz, reading)
        shown = {t: local_fields(zone, tz, t) for t in moments}
        moments = [t for t in moments if 1980 <= shown[t][0] <= 2107]
        names = [f"M{k:03}.DAT" for k in range(len(moments))]
        sets = [f"S{k:03}.DAT" for k in range(len(local))]
        want_read = [" TEMPORAX:  2000 1 1, 0"] + [stamp_line(shown[t]) for t in moments] + [" TEMPORAX: ends OK."]
        results = {}
        for tx in programs:
            for name, t in zip(names, moments):
                os.utime(os.path.join(self.work, name), (t, t))
            r = self.run(tx, tz, ["X1"] + ["O" + n for n in names])
            got = self.console(r, tz, reading, "read")
            self.checked += len(moments)
            if room and r.returncode == 0 and len(got) == len(want_read) and got[0] == want_read[0]:
                far = [(g, w) for g, w in zip(got[1:-1], want_read[1:-1])
                       if seconds_of(g) is None or abs(seconds_of(g) - seconds_of(w)) > room]
                if not far and got[-1] == want_read[-1]:
                    got = want_read
            if r.returncode != 0 or got != want_read:
                self.fail(f"{os.path.basename(tx)} TZ={tz!r} read {moments}: got {got} (exit {r.returncode}), "
                          f"want {want_read}")
            for name in sets:
                os.utime(os.path.join(self.work, name), (0, 0))
            words = []
            for text, name in zip(local, sets):
                words += ["T" + text.replace(" ", "T"), "O*" + name]
            r = self.run(tx, tz, words)
            self.console(r, tz, reading, "set")
            stamps = [os.stat(os.path.join(self.work, n)).st_mtime_ns // 10**9 for n in sets]
            results[tx] = (r.returncode, stamps)
            self.checked += len(local)
            if r.returncode != 0:
                self.fail(f"{os.path.basename(tx)} TZ={tz!r} set: exit {r.returncode}, {r.stderr!r}")
            if room:
                for text, got in zip(local, stamps):
                    want = instant(zone, text) if zone is not None else libc_instant(tz, text)
                    if abs(got - want) > room:
                        self.fail(f"{os.path.basename(tx)} TZ={tz!r} set {text}: stamp {got}, want {want} "
                                  f"within {room} s")
            elif zone is not None:
                for text, got in zip(local, stamps):
                    want = instant(zone, text)
                    if got != want:
                        self.fail(f"{os.path.basename(tx)} TZ={tz!r} set {text}: stamp {got}, want {want}")
        if len(set(map(repr, results.values()))) > 1:
            self.fail(f"TZ={tz!r} set {local}: the builds differ: {results}")


def main():
    args = sys.argv[1:]
    musl = None
    if args[:1] == ["--musl"]:
        musl, args = os.path.abspath(args[1]), args[1:]
    programs = [os.path.abspath(p) for p in args]
    with tempfile.TemporaryDirectory() as work:
        for k in range(1000):
            for stem in ("M", "S"):
                open(os.path.join(work, f"{stem}{k:03}.DAT"), "w").close()
        runner = Runner(programs, work, musl)
        for tz, reading in ZONES:
            runner.check_zone(tz, reading, MOMENTS, LOCAL)
        # Every zone file of the system, at its own changes too.
        files = 0
        for root, dirs, names in os.walk(ZONEINFO):
            dirs[:] = sorted(d for d in dirs if d not in ("right", "posix"))
            for name in sorted(names):
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    if f.read(4) != b"TZif":
                        continue
                key = os.path.relpath(path, ZONEINFO)
                moments, local = moments_of(path)
                runner.check_zone(key, "file", MOMENTS + moments, LOCAL + local)
                files += 1
        # A damaged zone file: the C library's own reading, the same in both.
        damaged = os.path.join(work, "damaged")
        with open(os.path.join(ZONEINFO, "Europe/Berlin"), "rb") as f:
            open(damaged, "wb").write(f.read()[:300])
        runner.check_zone(damaged, "libc", MOMENTS, LOCAL)
    for f in runner.failures:
        print(f)
    print(f"local time: {len(ZONES)} TZ values and {files} zone files, {len(programs)} builds")
    print(f"local time: {runner.checked - len(runner.failures)} passed, {len(runner.failures)} failed")
    return 1 if runner.failures else 0


if __name__ == "__main__":
    sys.exit(main())
