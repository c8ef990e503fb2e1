#!/usr/bin/env python3
"""Writes tests/e2e/cases/offsets.txt: the offset, save, restore, difference and
Easter commands, observed through the trace line.

Expected moments come from Python, not from the program: datetime.timedelta for
days, weeks, hours, minutes and seconds; dateutil.relativedelta for the clamping
month and year offsets (its end-of-month rule is the program's clamp); "the first
of the month plus day - 1 days" for the unclamped month and year offsets, which
carry a day beyond the month's end forward; dateutil.easter for Easter Sunday.

Every row starts at a frozen Now between 1980 and 2037, which both the host's
fixed clock (TEMPORAX_NOW) and the DOS clock can hold, and begins with X1, so that the trace line
shows the start and then the moment after every later word.

Run: python3 tests/e2e/gen_offsets.py [folder]   (the seed is fixed: same rows each run;
the folder, tests/e2e/cases by default, is where the files go)
"""

import datetime
import os
import random
import zoneinfo

from dateutil.easter import easter
from dateutil.relativedelta import relativedelta

import gen_table
from gen_table import lines_value, lit, trace_fields

ZONE = zoneinfo.ZoneInfo("America/New_York")  # the table's default zone
FIRST_YEAR, LAST_YEAR = 1980, 2037
MJD_EPOCH = datetime.datetime(1858, 11, 17)


class OutOfRange(Exception):
    """The oracle left Python's years 1..9999: the row is drawn again."""


# ---- case-file writing -------------------------------------------------------

def trace(moment):
    return trace_fields(moment.year, moment.month, moment.day, moment.hour * 3600 + moment.minute * 60 + moment.second)


class Table(gen_table.Table):
    def row(self, name, now, words, con, stdout="", exit_code=0, dos=None, windows=None):
        parts = [f"now = {lit(now)}", f"words = {lit(words)}", f"con = {lines_value(con)}"]
        if stdout:
            parts.append(f"stdout = {lit(stdout)}")
        if exit_code:
            parts.append(f"exit = {exit_code}")
        if dos:
            parts.append(f"dos = {lit(dos)}")
        if windows:
            parts.append(f"windows = {lit(windows)}")
        self.add(name, parts)

    def traced(self, name, start, words, moments):
        """A row that runs X1 and the words from start; moments are the
        expected moment after each word (start itself is traced after X1)."""
        con = [trace(start)] + [trace(m) if isinstance(m, datetime.datetime) else m for m in moments]
        con.append(" TEMPORAX: ends OK.")
        self.row(name, fmt_now(start), "X1 " + " ".join(words), con)

    def stop(self, name, start, words, code, where, before=()):
        """A row whose last word stops the program."""
        con = [trace(start)] + [m if isinstance(m, str) else trace(m) for m in before]
        line = f"Runtime error {code:03d} at {where}."
        # Standard output is not the console: the console shows the line too.
        self.row(name, fmt_now(start), "X1 " + " ".join(words), con + [line],
                 stdout=line + "\n", exit_code=code)


def fmt_now(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S")


def exists_locally(moment):
    """False for a wall-clock time that the spring-forward gap skips."""
    aware = moment.replace(tzinfo=ZONE)
    back = aware.astimezone(datetime.timezone.utc).astimezone(ZONE).replace(tzinfo=None)
    return back == moment


def random_moment(rng, days=None):
    """A moment in FIRST_YEAR..LAST_YEAR; days, when given, is a list of
    (month, day) pairs of which one is taken half of the time."""
    while True:
        year = rng.randint(FIRST_YEAR, LAST_YEAR)
        if days and rng.random() < 0.5:
            month, day = rng.choice(days)
            try:
                date = datetime.date(year, month, day)
            except ValueError:
                continue
        else:
            date = datetime.date(year, 1, 1) + datetime.timedelta(days=rng.randrange(366))
            if date.year != year:
                continue
        secs = rng.randrange(86400)
        moment = datetime.datetime(date.year, date.month, date.day) + datetime.timedelta(seconds=secs)
        if exists_locally(moment):
            return moment


# ---- the oracles -------------------------------------------------------------

def checked(fn):
    try:
        return fn()
    except (OverflowError, ValueError) as e:
        raise OutOfRange from e


def months_back_clamped(m, n):
    return checked(lambda: m - relativedelta(months=n))


def months_back_carried(m, n):
    def go():
        index = m.year * 12 + (m.month - 1) - n
        year, month0 = divmod(index, 12)
        first = datetime.datetime(year, month0 + 1, 1, m.hour, m.minute, m.second)
        return first + datetime.timedelta(days=m.day - 1)
    return checked(go)


def years_back_clamped(m, n):
    return checked(lambda: m - relativedelta(years=n))


def years_back_carried(m, n):
    def go():
        first = datetime.datetime(m.year - n, m.month, 1, m.hour, m.minute, m.second)
        return first + datetime.timedelta(days=m.day - 1)
    return checked(go)


OFFSETS = {
    "D": lambda m, n: checked(lambda: m - datetime.timedelta(days=n)),
    "W": lambda m, n: checked(lambda: m - datetime.timedelta(weeks=n)),
    "H": lambda m, n: checked(lambda: m - datetime.timedelta(hours=n)),
    "M": lambda m, n: checked(lambda: m - datetime.timedelta(minutes=n)),
    "S": lambda m, n: checked(lambda: m - datetime.timedelta(seconds=n)),
    "N": months_back_clamped,
    "~": months_back_carried,
    "Y": years_back_clamped,
    "_": years_back_carried,
}

# The largest magnitude each command's random numbers reach, so that a product
# and the moment stay well inside 32 bits and inside Python's years.
LIMITS = {"D": 2_500_000, "W": 350_000, "H": 590_000, "M": 35_000_000, "S": 2_100_000_000,
          "N": 90_000, "~": 90_000, "Y": 7_000, "_": 7_000}


def random_number(rng, command):
    limit = LIMITS[command]
    # Small numbers as often as large ones: draw the number of digits first.
    digits = rng.randint(1, len(str(limit)))
    n = min(rng.randrange(10 ** (digits - 1), 10 ** digits), limit)
    return n if rng.random() < 0.5 else -n


def spell(rng, n):
    """The number as a word's argument: mostly decimal, sometimes with a plus
    sign or in hexadecimal, which NumArg reads the same."""
    r = rng.random()
    if r < 0.1:
        return ("-$" if n < 0 else "$") + format(abs(n), "X")
    if r < 0.15 and n >= 0:
        return "+" + str(n)
    return str(n)


def difference(saved, working):
    """The moment that "-" leaves: the date whose day number is the whole days
    of saved - working, and the remaining time of day (floor division)."""
    return MJD_EPOCH + (saved - working)


# Years outside Python's 1..9999 (year 0, negative years, up to 32767) are
# reached through the 400-year cycle of the Gregorian calendar: 146097 days,
# 4800 months, exactly 20871 weeks. An offset is reduced by whole cycles, Python
# works out the rest, and the cycles are added back to the year.
CYCLE = {"D": 146097, "W": 20871, "H": 146097 * 24, "M": 146097 * 1440, "S": 146097 * 86400,
         "N": 4800, "~": 4800, "Y": 400, "_": 400}


def far(fields, command, n):
    """The offset command applied to (year, month, day, seconds) in any year;
    gives the new fields."""
    year, month, day, secs = fields
    base = 2000 + (year - 2000) % 400
    start = datetime.datetime(base, month, day) + datetime.timedelta(seconds=secs)
    cycles = round(n / CYCLE[command])
    got = OFFSETS[command](start, n - cycles * CYCLE[command])
    return (got.year + (year - base) - 400 * cycles, got.month, got.day,
            got.hour * 3600 + got.minute * 60 + got.second)


def fields_of(moment):
    return (moment.year, moment.month, moment.day, moment.hour * 3600 + moment.minute * 60 + moment.second)


def mjd_of(year, month, day):
    """Day number of a valid date of any year."""
    cycles = (year - 2000) // 400
    return datetime.date(year - 400 * cycles, month, day).toordinal() + 146097 * cycles - 678576


def date_of(mjd):
    cycles = (mjd - 51544) // 146097
    d = datetime.date.fromordinal(mjd - 146097 * cycles + 678576)
    return d.year + 400 * cycles, d.month, d.day


def meeus_easter(year):
    """The anonymous Gregorian algorithm (Meeus, Jones, Butcher) for any year
    from 0 on; dateutil stops at 1583."""
    a, b, c = year % 19, year // 100, year % 100
    d, e = b // 4, b % 4
    f = (b + 8) // 25
    g = (b - f + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i, k = c // 4, c % 4
    l = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l) // 451
    month = (h + l - 7 * m + 114) // 31
    day = (h + l - 7 * m + 114) % 31 + 1
    return month, day


for _y in range(1583, 4100):
    assert meeus_easter(_y) == (easter(_y).month, easter(_y).day), _y


# ---- the rows ----------------------------------------------------------------

MONTH_ENDS = [(m, d) for m in range(1, 13) for d in (28, 29, 30, 31)] + [(2, 29)] * 8


def edge_rows(t):
    t.section("the documented examples")
    at = datetime.datetime
    examples = [
        # name, start, word, the expected moment as documented
        ("days back", at(2006, 4, 29, 12, 34, 56), "D1", at(2006, 4, 28, 12, 34, 56)),
        ("days forward", at(2006, 4, 29, 12, 34, 56), "D-1", at(2006, 4, 30, 12, 34, 56)),
        ("a week back", at(2006, 4, 29, 12, 34, 56), "W1", at(2006, 4, 22, 12, 34, 56)),
        ("25 hours back", at(2006, 4, 29, 12, 34, 56), "H25", at(2006, 4, 28, 11, 34, 56)),
        ("90 minutes forward", at(2006, 4, 29, 12, 34, 56), "M-90", at(2006, 4, 29, 14, 4, 56)),
        ("a day of seconds back", at(2006, 4, 29, 12, 34, 56), "S86400", at(2006, 4, 28, 12, 34, 56)),
        ("N1 clamps to 28 February", at(2006, 3, 31, 9, 0, 0), "N1", at(2006, 2, 28, 9, 0, 0)),
        ("~1 carries into March", at(2006, 3, 31, 9, 0, 0), "~1", at(2006, 3, 3, 9, 0, 0)),
        ("N1 clamps to 29 February in a leap year", at(2004, 3, 31, 9, 0, 0), "N1", at(2004, 2, 29, 9, 0, 0)),
        ("N-1 from 31 January", at(2006, 1, 31, 8, 0, 0), "N-1", at(2006, 2, 28, 8, 0, 0)),
        ("N-13 from 31 January", at(2006, 1, 31, 8, 0, 0), "N-13", at(2007, 2, 28, 8, 0, 0)),
        ("N13 crosses two years", at(2006, 1, 15, 8, 0, 0), "N13", at(2004, 12, 15, 8, 0, 0)),
        ("N12 is a year", at(2006, 1, 15, 8, 0, 0), "N12", at(2005, 1, 15, 8, 0, 0)),
        ("Y1 clamps 29 February", at(2004, 2, 29, 7, 0, 0), "Y1", at(2003, 2, 28, 7, 0, 0)),
        ("_1 carries 29 February into March", at(2004, 2, 29, 7, 0, 0), "_1", at(2003, 3, 1, 7, 0, 0)),
        ("Y4 keeps 29 February of 2000", at(2004, 2, 29, 7, 0, 0), "Y4", at(2000, 2, 29, 7, 0, 0)),
        ("Y-96 clamps in 2100", at(2004, 2, 29, 7, 0, 0), "Y-96", at(2100, 2, 28, 7, 0, 0)),
        ("_-96 carries in 2100", at(2004, 2, 29, 7, 0, 0), "_-96", at(2100, 3, 1, 7, 0, 0)),
        ("Y-4 keeps 29 February", at(2004, 2, 29, 7, 0, 0), "Y-4", at(2008, 2, 29, 7, 0, 0)),
        ("Y on 28 February", at(2004, 2, 28, 7, 0, 0), "Y1", at(2003, 2, 28, 7, 0, 0)),
        ("~ keeps a day that fits", at(2006, 5, 31, 7, 0, 0), "~2", at(2006, 3, 31, 7, 0, 0)),
        ("~-1 from 31 March carries 31 April", at(2006, 3, 31, 7, 0, 0), "~-1", at(2006, 5, 1, 7, 0, 0)),
        ("N-1 from 31 March clamps to 30 April", at(2006, 3, 31, 7, 0, 0), "N-1", at(2006, 4, 30, 7, 0, 0)),
        ("Easter of 2006", at(2006, 4, 29, 12, 34, 56), "\xaa", at(2006, 4, 16, 12, 34, 56)),
        ("Easter from January keeps the time", at(2006, 1, 2, 23, 59, 59), "\xaa", at(2006, 4, 16, 23, 59, 59)),
        ("an empty number is 0", at(2006, 4, 29, 12, 34, 56), "D", at(2006, 4, 29, 12, 34, 56)),
        ("a hash number without a name is 0", at(2006, 4, 29, 12, 34, 56), "W#+", at(2006, 4, 29, 12, 34, 56)),
        ("lower-case and dashed words", at(2006, 4, 29, 12, 34, 56), "-d2", at(2006, 4, 27, 12, 34, 56)),
    ]
    for name, start, word, want in examples:
        # The documented result must agree with the independent oracle.
        body = word[1:] if word.startswith("-") and len(word) > 1 else word
        command, arg = body[0].upper(), body[1:]
        if command in OFFSETS:
            n = int(arg) if arg.lstrip("+-").isdigit() else 0
            assert OFFSETS[command](start, n) == want, (name, OFFSETS[command](start, n), want)
        else:
            assert easter(start.year) == want.date(), name
        t.traced(name, start, [word], [want])

    t.section("year 0, negative years and year 32767")
    at2006 = at(2006, 4, 29, 12, 34, 56)
    march31 = at(2006, 3, 31, 6, 0, 0)
    leap = at(2004, 2, 29, 6, 0, 0)
    far_rows = [
        ("Y reaches 29 February of year 0", leap, "Y", 2004),
        ("Y-4 from 29 February of year 0", leap, "Y", 2004, -4),
        ("_ carries 29 February of year -1", leap, "_", 2005),
        ("_ keeps 29 February of year -4", leap, "_", 2008),
        ("N reaches 29 February of year 0", march31, "N", 12 * 2006 + 1),
        ("~ carries 31 February of year -1", march31, "~", 12 * 2007 + 1),
        ("N to the March of year -1", march31, "N", 12 * 2007),
        ("N to April of year -1 clamps", march31, "N", 12 * 2007 - 1),
        ("N to December of year 32767", at2006, "N", -(12 * 30761 + 8)),
        ("Y to year 32767", at2006, "Y", -30761),
        ("_ to the first year of the calendar", at2006, "_", 34006),
        ("D to the first day of the calendar", at(2006, 4, 29), "D", 53854 + 12366641),
        ("D to the last day of the calendar", at(2006, 4, 29, 23, 59, 59), "D", 53854 - 11289324),
    ]
    for name, start, command, n, *more in far_rows:
        f1 = far(fields_of(start), command, n)
        words, moments = [f"{command}{n}"], [trace_fields(*f1)]
        for m in more:
            f1 = far(f1, command, m)
            words.append(f"{command}{m}")
            moments.append(trace_fields(*f1))
        t.traced(name, start, words, moments)
    y0 = far(fields_of(at2006), "Y", 2006)
    t.traced("Easter of year 0", at2006, ["Y2006", "\xaa"],
             [trace_fields(*y0), trace_fields(0, *meeus_easter(0), y0[3])])

    t.section("save, restore and difference")
    t.traced("difference of one day", at2006, ["]", "D1", "-"],
             [at2006, at(2006, 4, 28, 12, 34, 56), at(1858, 11, 18)])
    t.traced("difference of minus one hour borrows a day", at2006, ["]", "H-1", "-"],
             [at2006, at(2006, 4, 29, 13, 34, 56), at(1858, 11, 16, 23, 0, 0)])
    t.traced("restore before any save", at2006, ["["], [trace_fields(-1, 11, 30, 0)])
    # The saved moment is all zero: the day before 1 December of year -1 at
    # 00:00:00; 0 - 45296 seconds borrows one more day.
    zero = mjd_of(-1, 12, 1) - 1
    t.traced("a difference before any save", at2006, ["-"],
             [trace_fields(*date_of(zero - mjd_of(2006, 4, 29) - 1), 86400 - 45296)])
    t.traced("restore keeps the saved moment", at2006, ["]", "D3", "H5", "[", "N2", "["],
             [at2006, at(2006, 4, 26, 12, 34, 56), at(2006, 4, 26, 7, 34, 56), at2006,
              at(2006, 2, 28, 12, 34, 56), at2006])


def random_rows(t, rng):
    t.section("days, weeks, hours, minutes and seconds, chained from random moments")
    for i in range(40):
        build_chain(t, rng, f"time offsets {i + 1}", "DWHMS", rng.randint(2, 5), None)
    t.section("months and years, clamped and carried, from month ends and random days")
    for i in range(50):
        build_chain(t, rng, f"month and year offsets {i + 1}", "NN~~YY__D", rng.randint(2, 4), MONTH_ENDS)
    t.section("differences of random moments")
    for i in range(15):
        saved, working = random_moment(rng), random_moment(rng)
        delta = saved - working
        # D and S move from the saved to the working moment; "-" gives the
        # interval back.
        t.traced(f"difference {i + 1}", saved, ["]", f"D{delta.days}", f"S{delta.seconds}", "-"],
                 [saved, saved - datetime.timedelta(days=delta.days), working, difference(saved, working)])
    t.section("Easter Sunday of years reached by year offsets")
    for i in range(20):
        start = random_moment(rng)
        n = rng.randint(start.year - 9999, start.year)
        reached = far(fields_of(start), "Y", n)
        t.traced(f"Easter {i + 1}", start, [f"Y{n}", "\xaa"],
                 [trace_fields(*reached), trace_fields(reached[0], *meeus_easter(reached[0]), reached[3])])


def build_chain(t, rng, name, commands, length, days):
    while True:
        start = random_moment(rng, days)
        words, moments, m = [], [], start
        try:
            for _ in range(length):
                c = rng.choice(commands)
                n = random_number(rng, c)
                m = OFFSETS[c](m, n)
                words.append(c + spell(rng, n))
                moments.append(m)
        except OutOfRange:
            continue
        t.traced(name, start, words, moments)
        return


def stop_rows(t):
    t.section("stops")
    s = datetime.datetime(2006, 4, 29, 12, 34, 56)  # Seconds 45296, day number 53854
    stops = [
        ("D subtraction overflows", ["D-2147483648"], 215, "CmdDays"),
        ("D beyond the day numbers stops the normalisation", ["D-2147483647"], 215, "Normalize"),
        ("W product overflows", ["W306783379"], 215, "CmdWeeks"),
        ("W negative product overflows", ["W-306783379"], 215, "CmdWeeks"),
        ("W beyond the day numbers stops the normalisation", ["W-306783378"], 215, "Normalize"),
        ("H product overflows", ["H596524"], 215, "CmdHours"),
        ("H subtraction overflows", ["H-596523"], 215, "CmdHours"),
        ("M product overflows", ["M-35791395"], 215, "CmdMinutes"),
        ("M subtraction overflows", ["M-35791394"], 215, "CmdMinutes"),
        ("S subtraction overflows", ["S-2147438352"], 215, "CmdSeconds"),
        ("N subtraction overflows", ["N-2147483648"], 215, "CmdMonthsClamped"),
        ("N past year 32767", ["N-400000"], 215, "CmdMonthsClamped"),
        ("N past year -32768", ["N420000"], 215, "CmdMonthsClamped"),
        ("~ past year 32767", ["~-400000"], 215, "CmdMonths"),
        ("~ subtraction overflows", ["~-2147483648"], 215, "CmdMonths"),
        ("N to February of year -1", [f"N{12 * 2007 + 2}"], 201, "CmdMonthsClamped"),
        ("N to a year before the calendar", [f"N{12 * 34100}"], 201, "YMDToMJD"),
        ("Y beyond year -32768", ["Y40000"], 201, "CmdYearsClamped"),
        ("Y beyond year 32767", ["Y-30762"], 201, "CmdYearsClamped"),
        ("Y subtraction overflows", ["Y-2147483648"], 215, "CmdYearsClamped"),
        ("_ beyond year 32767", ["_-30762"], 201, "CmdYears"),
        ("_ to a year before the calendar", ["_34007"], 201, "YMDToMJD"),
        ("Z above 255", ["Z256"], 201, "CmdTruncate"),
        ("Z below 0", ["Z-1"], 201, "CmdTruncate"),
    ]
    for name, words, code, where in stops:
        t.stop(name, s, words, code, where)
    t.stop("Easter of year -1", s, ["Y2007", "\xaa"], 201, "CmdEaster",
           before=[trace_fields(*far(fields_of(s), "Y", 2007))])
    leap = datetime.datetime(2004, 2, 29, 6, 0, 0)
    t.stop("Y clamp tests a negative year", leap, ["Y2005"], 201, "CmdYearsClamped")
    # Just inside the limits the same commands go through.
    t.traced("S just inside 32 bits", s, ["S-2147438351"], [s + datetime.timedelta(seconds=2147438351)])
    t.traced("H just inside 32 bits", s, ["H-596510"], [s + datetime.timedelta(hours=596510)])
    t.traced("Z255 is accepted", s, ["Z255"], [trace_fields(1, 1, 1, 0)])

    t.section("numbers that are not numbers")
    for c in "DWHMSN~Y_Z":
        t.row(f"bad number for {c}", fmt_now(s), f"X1 {c}1.5", [trace(s), ' TEMPORAX: "1.5" Bad number'],
              exit_code=2)


def main():
    rng = random.Random(20060429)
    t = Table("The offset commands, save, restore, difference and Easter, seen through the trace line.", "gen_offsets.py")
    edge_rows(t)
    random_rows(t, rng)
    stop_rows(t)
    t.write(os.path.join(gen_table.out_folder(), "offsets.txt"))


if __name__ == "__main__":
    main()
