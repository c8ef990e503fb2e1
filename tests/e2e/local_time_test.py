"""Local time in the static program against Python's time module (the C
library's own localtime and mktime, dynamically linked), in time zones of
every form that TZ takes: rule strings with each kind of offset and rule,
malformed ones, and zone files whose rule at the end decides the far future.
The static program parses TZ with its own small sscanf (posix/tz_scan.cpp);
this shows that it reads every one as the library does.

Both directions go through a file's stamp: "OF.DAT X1" shows the stamp in
local time (date, then the even second of the day), and "O*F.DAT" with
TEMPORAX_NOW sets it from a local moment.

usage: local_time_test.py TEMPORAX"""
import os
import re
import subprocess
import sys
import tempfile
import time

ZONES = [
    "UTC0", "", "EST5EDT", "EST5EDT,M3.2.0,M11.1.0", "<+0330>-3:30", "XYZ-5:45:30", "ABC+12:59:59",
    "CET-1CEST,M3.5.0,M10.5.0/3", "AAA+1BBB,J60/2,J300/-1", "AAA-2BBB-3,60/0:30,300/26:15:01",
    "NZST-12NZDT,M9.5.0,M4.1.0/3", "FOO+99", "BAD", "EST5EDT,M13.1.0,M11.1.0", "EST5EDT,M3.6.0,M11.1.0",
    "EST 5", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", ":Europe/Dublin", "America/Sao_Paulo",
]

# Seconds since 1970: ordinary days, the hours around changes of summer time
# in both hemispheres, and the far future, where only a zone file's rule
# at its end applies.
MOMENTS = [
    315532800, 1146314096, 1173596400, 1173600000, 1194156000, 1194159600, 1206799200, 1224982800,
    1238857200, 1254578400, 1711846800, 1730005200, 2147483647, 2524608000, 4102444799, 4354300800,
]

# Local moments to stamp, among them hours that a change of summer time
# skips. An hour that it repeats is left out: which of its two instants
# mktime picks depends on the conversions the process did before.
LOCAL = [
    "1980-01-01 00:00:00", "2006-04-29 12:34:56", "2007-03-11 02:30:00", "2007-11-04 03:30:00",
    "2008-10-26 02:30:00", "2009-04-05 03:30:00", "2024-03-31 02:30:00", "2107-12-31 23:59:58",
    "2099-06-15 12:00:00",
]


def run(tx, work, tz, words, now=None):
    env = {"PATH": "/usr/bin:/bin", "TZ": tz}
    if now is not None:
        env["TEMPORAX_NOW"] = now.replace(" ", "T")
    return subprocess.run([tx] + words, cwd=work, env=env, capture_output=True, text=True)


def oracle_local(tz, t):
    os.environ["TZ"] = tz
    time.tzset()
    return time.localtime(t)


def oracle_mktime(tz, text):
    os.environ["TZ"] = tz
    time.tzset()
    y, mo, d, h, mi, s = (int(x) for x in re.split(r"[- :]", text))
    return int(time.mktime((y, mo, d, h, mi, s, 0, 0, -1)))


def main():
    tx = os.path.abspath(sys.argv[1])
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "F.DAT")
        with open(path, "w") as f:
            f.write("x")
        for tz in ZONES:
            for t in MOMENTS:
                os.utime(path, (t, t))
                lt = oracle_local(tz, t)
                if not 1980 <= lt.tm_year <= 2107:
                    continue
                second = lt.tm_hour * 3600 + lt.tm_min * 60 + min(lt.tm_sec, 59) // 2 * 2
                want = f" TEMPORAX:  {lt.tm_year} {lt.tm_mon} {lt.tm_mday}, {second}\n TEMPORAX: ends OK.\n"
                r = run(tx, work, tz, ["OF.DAT", "X1"])
                checked += 1
                if r.returncode != 0 or r.stderr != want:
                    failures.append(f"TZ={tz!r} stamp {t}: got {r.stderr!r} (exit {r.returncode}), want {want!r}")
            for text in LOCAL:
                os.utime(path, (0, 0))
                r = run(tx, work, tz, ["O*F.DAT"], now=text)
                got = os.stat(path).st_mtime_ns // 10**9
                want = oracle_mktime(tz, text)
                checked += 1
                if r.returncode != 0 or got != want:
                    failures.append(f"TZ={tz!r} set {text}: stamp {got} (exit {r.returncode}, {r.stderr!r}), "
                                    f"want {want}")
    for f in failures:
        print(f)
    print(f"local time: {checked - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
