#!/usr/bin/env python3
"""The cookbook of TEMPORAX.TXT against Python's datetime, on many days.

The manual's examples show each recipe on one day. Here every batch-file
recipe of the cookbook, exactly as the manual prints its TEMPORAX line, runs
on some 250 moments (every week of 2004 to 2008, and the days where a recipe
can go wrong: month ends, weekends, 5 and 6 April, the summer-time changes,
Easter), with each V word turned into a P word so that the values can be
read, and each value is compared with what datetime, dateutil and zoneinfo
say it must be. A recipe that the test does not know fails it.

The shell examples of the README, the manual and the manual page run as
printed, in bash and (unless they use bash's $'...') in dash, at the moments
where recipes turn: a month's first day whose week's Monday lies in the
month before, 31 December, 29 February, and the hours round the summer-time
changes. Each SET line they write is compared with the oracle of its name
(SHELL_ORACLE); a SET line of a name it does not know fails the test.

The summer-time rules hold for the years the texts give them: A0 gives
Europe/Berlin's UTC at its changes from 1996 on, A1 U-5 America/New_York's
from 1987 to 2006, and each is wrong in the year after (or before) its range.
"""

import argparse
import concurrent.futures
import datetime as dt
import os
import re
import subprocess
import sys
import tempfile
import zoneinfo

from dateutil.easter import easter

import examples

BERLIN = zoneinfo.ZoneInfo("Europe/Berlin")
DAY = dt.timedelta(days=1)


def last_month(now):
    last = now.date().replace(day=1) - DAY
    return last.replace(day=1), last


def next_working_day(now):
    d = now.date() + DAY
    while d.isoweekday() > 5:
        d += DAY
    return d


def tax_year(now):
    d = now.date()
    start = dt.date(d.year, 4, 6)
    return start if d >= start else dt.date(d.year - 1, 4, 6)


def utc(now):
    return now.replace(tzinfo=BERLIN).astimezone(dt.timezone.utc).replace(tzinfo=None)


def local_text(now):
    offset = now.replace(tzinfo=BERLIN).utcoffset()
    return now.strftime("%a, %d %b %Y %H:%M:%S ") + ("+0200" if offset == dt.timedelta(hours=2) else "+0100")


def iso(d):
    return d.strftime("%Y-%m-%d")


# The stamp of LOG.TXT for the file recipes: some days and hours before Now
# (an even second, as a DOS stamp holds), varied with the moment.
def stamp_of(now):
    back = dt.timedelta(days=now.toordinal() % 12, hours=now.toordinal() % 24, seconds=2 * (now.toordinal() % 7))
    return now - back


ORACLE = {
    "YESTERDAY": lambda n: iso(n.date() - DAY),
    "FIRST": lambda n: iso(last_month(n)[0]),
    "LAST": lambda n: iso(last_month(n)[1]),
    "MONDAY": lambda n: iso(n.date() - (n.isoweekday() - 1) * DAY),
    "WEEK": lambda n: "%02d" % n.isocalendar()[1],
    "TAXYEAR": lambda n: iso(tax_year(n)),
    "NEXT": lambda n: iso(next_working_day(n)),
    "NEXTTEXT": lambda n: next_working_day(n).strftime("%a, %d %b %Y"),
    "DAY": lambda n: n.strftime("%Y%m%d"),
    "HMS": lambda n: n.strftime("%H%M%S"),
    "AGE": lambda n: "%04d" % (n - stamp_of(n)).days,
    "OLD": lambda n: "+" if n >= stamp_of(n) + 7 * DAY else "-",
    "EASTER": lambda n: iso(easter(n.year)),
    "GOODFRI": lambda n: iso(easter(n.year) - 2 * DAY),
    "WHITSUN": lambda n: iso(easter(n.year) + 49 * DAY),
    "UTC": lambda n: utc(n).strftime("%Y-%m-%dT%H:%M:%S"),
    "LOCAL": local_text,
}


def moments():
    out = []
    d = dt.datetime(2004, 1, 1, 12, 34, 56)
    while d.year < 2009:
        out.append(d)
        d += dt.timedelta(days=7, hours=5, minutes=17)
    for year in range(2004, 2009):
        e = easter(year)
        for day in (dt.date(year, 1, 1), dt.date(year, 1, 31), dt.date(year, 3, 1), dt.date(year, 3, 31),
                    dt.date(year, 4, 5), dt.date(year, 4, 6), dt.date(year, 12, 31), e, e - DAY,
                    dt.date(year, 5, 31), dt.date(year, 12, 28)):
            out.append(dt.datetime.combine(day, dt.time(9, 0, 0)))
        for month in (3, 10):  # the summer-time changes, and the hours round them
            last_sunday = max(dt.date(year, month, k) for k in range(25, 32) if dt.date(year, month, k).weekday() == 6)
            for hour in (0, 4, 12, 23):
                out.append(dt.datetime.combine(last_sunday, dt.time(hour, 30, 0)))
    for k in range(7):  # every weekday, at the ends of the day
        out.append(dt.datetime(2006, 4, 24 + k, 0, 0, 0))
        out.append(dt.datetime(2006, 4, 24 + k, 23, 59, 58))
    return out


def recipes():
    found = []
    for line, case in examples.examples_of(examples.MANUAL):
        if "envout" in case:
            found.append((line, case["words"], sorted(case["envout"])))
    return found


def run_one(binary, words, now):
    with tempfile.TemporaryDirectory(prefix="temporax-recipe-") as work:
        log = os.path.join(work, "LOG.TXT")
        open(log, "w").close()
        stamp = stamp_of(now)
        os.utime(log, (stamp.replace(tzinfo=dt.timezone.utc).timestamp(),) * 2)
        argv = []
        for w in words.split():
            argv.append("P" + w[1:] if w[:1] == "V" else w)
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC"}
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        env.update(examples.table.frozen_clock(now.strftime("%Y-%m-%d %H:%M:%S")))
        proc = subprocess.run([os.path.abspath(binary).encode()] + [a.encode("latin-1") for a in argv],
                              cwd=work, env=env, capture_output=True, timeout=60)
        values = {}
        for out in proc.stdout.decode("latin-1").splitlines():
            name, _, value = out[4:].partition("=")
            values[name] = value
        return proc.returncode, proc.stderr, values


# The moments where the recipes of the shell examples turn.
TURNS = [dt.datetime(*m) for m in [
    (2006, 6, 1, 9, 0, 0), (2006, 3, 1, 9, 0, 0), (2008, 3, 1, 9, 0, 0), (2006, 12, 1, 9, 0, 0),
    (2004, 10, 1, 9, 0, 0),
    (2004, 12, 31, 23, 59, 58), (2006, 12, 31, 12, 0, 0), (2008, 12, 31, 9, 0, 0), (2007, 1, 1, 0, 30, 0),
    (2008, 2, 29, 9, 0, 0), (2024, 2, 29, 8, 0, 0), (2012, 2, 29, 23, 0, 0),
    # Central European time round the changes, on both sides of each; not
    # the spring hour that the clock skips, which has no UTC to compare.
    (2006, 3, 26, 1, 59, 58), (2006, 3, 26, 3, 0, 0), (2006, 10, 29, 1, 59, 58), (2006, 10, 29, 2, 30, 0),
    (2006, 10, 29, 3, 0, 0), (2024, 3, 31, 1, 59, 58), (2024, 3, 31, 3, 0, 0), (2024, 10, 27, 3, 0, 0),
]]


def iso_week_monday(n):
    y, w, _ = n.isocalendar()
    return "%04d-%02d-01" % (y, w)


# The names the shell examples write, and what each must be at the moment n.
SHELL_ORACLE = {
    "YESTERDAY": lambda n: iso(n.date() - DAY),
    "MONDAY": ORACLE["MONDAY"],
    "LASTMONTH": lambda n: iso(last_month(n)[1]),
    "TAXYEAR": ORACLE["TAXYEAR"],
    "NEXT": ORACLE["NEXT"],
    "EASTER": ORACLE["EASTER"],
    "WEEK": iso_week_monday,
    "UTC": ORACLE["UTC"],
    "DATE": local_text,
    # The file of the example is stamped 2006-04-26 10:00:00; its age in
    # whole days, while it has four digits.
    "AGE": lambda n: "%04d" % (n - dt.datetime(2006, 4, 26, 10, 0, 0)).days
    if 0 <= (n - dt.datetime(2006, 4, 26, 10, 0, 0)).days < 10000 else None,
}


def check_shell_turns(binary):
    """The shell examples at the turning moments: their SET lines against
    SHELL_ORACLE. The sessions that set TEMPORAX_NOW themselves run at their
    own moment, which examples.py shell checks."""
    bindir = examples.program_folder(binary)
    jobs = []
    for path, line, commands in examples.shell_examples():
        if any(examples.SETS_CLOCK.search(c) for c, _ in commands):
            continue
        for shell in examples.shells_of(commands):
            for now in TURNS:
                jobs.append((path, line, commands, shell, now))
    problems = []

    def run(job):
        path, line, commands, shell, now = job
        return job, examples.session_outputs(commands, bindir, now.strftime("%Y-%m-%d %H:%M:%S"), shell)

    checked = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for (path, line, commands, shell, now), outputs in pool.map(run, jobs):
            where = f"{os.path.basename(path)} line {line} ({shell}) at {now}"
            for (command, shown), (out, err) in zip(commands, outputs):
                for text in out.splitlines():
                    m = re.fullmatch(r"SET (\w+)=(.*)", text)
                    if not m:
                        continue
                    name, value = m.groups()
                    if name not in SHELL_ORACLE:
                        problems.append(f"{where}: $ {command}: no oracle for {name}")
                        continue
                    want = SHELL_ORACLE[name](now)
                    if want is None:
                        continue
                    checked += 1
                    if value != want:
                        problems.append(f"{where}: $ {command}: {name} is {value!r}, datetime says {want!r}")
    return problems, checked


def summer_years(binary):
    """Each summer-time rule against the zone it is documented for, at the
    hours round both changes of each year: it fits the years the texts give
    it, and fails the year beyond each end of the range (a rule that fitted
    more years would make the texts wrong too)."""
    rules = [("A0", 1, zoneinfo.ZoneInfo("Europe/Berlin"), range(1996, 2038), [1995]),
             ("A1", -5, zoneinfo.ZoneInfo("America/New_York"), range(1987, 2007), [1986, 2007])]
    jobs = []
    for word, hours, zone, fits, misses in rules:
        for year in list(fits) + misses:
            for month in range(1, 13):
                for day in (1, 8, 15, 22, 28):
                    for hour in (1, 4, 12):
                        local = dt.datetime(year, month, day, hour, 30, 0)
                        # Local times the change skips or shows twice have
                        # no one answer.
                        there = local.replace(tzinfo=zone)
                        back = there.astimezone(dt.timezone.utc).astimezone(zone).replace(tzinfo=None)
                        if back != local or there.replace(fold=1).utcoffset() != there.utcoffset():
                            continue
                        want = there.astimezone(dt.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")
                        jobs.append((word, hours, year, local, want))

    def run(job):
        word, hours, _year, local, _want = job
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC"}
        env.update(examples.table.frozen_clock(local.strftime("%Y-%m-%d %H:%M:%S")))
        return subprocess.run([binary, word, f"U{hours}", "R"], env=env, capture_output=True,
                              timeout=60).stdout.decode().strip()

    wrong = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for (word, hours, year, local, want), got in zip(jobs, pool.map(run, jobs)):
            if got != want:
                wrong.setdefault((word, year), f"{local} gives {got}, not {want}")
    problems = []
    for word, hours, zone, fits, misses in rules:
        for year in fits:
            if (word, year) in wrong:
                problems.append(f"{word} U{hours} is documented for {year}, but {wrong[word, year]}")
        for year in misses:
            if (word, year) not in wrong:
                problems.append(f"{word} U{hours} also fits {year}, which the texts exclude")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    args = ap.parse_args()
    problems = []
    found = recipes()
    if len(found) < 8:
        problems.append(f"only {len(found)} recipes found in the cookbook")
    jobs = []
    for line, words, names in found:
        unknown = [n for n in names if n not in ORACLE]
        if unknown:
            problems.append(f"TEMPORAX.TXT line {line}: no oracle for {unknown}")
            continue
        for now in moments():
            jobs.append((line, words, names, now))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda j: (j, run_one(args.binary, j[1], j[3])), jobs)
        for (line, words, names, now), (code, err, values) in results:
            for name in names:
                want = ORACLE[name](now)
                if code != 0 or err or values.get(name) != want:
                    problems.append(f"TEMPORAX.TXT line {line}: TEMPORAX {words} at {now}: {name} is "
                                    f"{values.get(name)!r} (exit {code}, {err!r}), datetime says {want!r}")
    shell_problems, shell_values = check_shell_turns(args.binary)
    problems += shell_problems
    problems += summer_years(args.binary)
    for p in problems[:40]:
        print("FAIL " + p)
    print(f"{len(jobs)} recipe runs and {shell_values} values of the shell examples at {len(TURNS)} moments"
          " checked" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
