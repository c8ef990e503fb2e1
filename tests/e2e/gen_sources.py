#!/usr/bin/env python3
"""Writes two case files of moment sources, with Python as the oracle:

tests/e2e/cases/getdt.txt: round trips. For a moment and a form, the row sets
the moment from a calendar text, switches to the form and its base, writes the
moment with "P" and reads that very text back with "T"; X1 then shows the
moment read. The text that "P" must write is formatted here, from datetime
(isocalendar, toordinal, the tax year counted in days from 6 April), so a row
checks both that the program writes the form as Python does and that the
reading gives back the moment the text shows.

tests/e2e/cases/summer.txt: the zone offset "U" with its summer-time rule,
against the zones that follow each variant: Europe/London (n = 0) and
Europe/Berlin (n = 1) keep the rule of the switch off (last Sundays of March
and October, both changes at 01:00 Greenwich time, since 1996); America/New_York
(n = -5) kept the rule of the switch on from 1987 to 2006 (first Sunday of
April, last Sunday of October, at 02:00 local). A local clock time becomes
Greenwich time by zoneinfo's offset at that time; in the hour that autumn
shows twice the earlier reading (fold 0, summer time) is taken, as the program
does. Times that the spring gap skips are not drawn.

Years beyond Python's 1..9999 are handled by moving the date a whole number of
400-year cycles (146097 days, the same weekdays and leap days).

Run: python3 tests/e2e/gen_sources.py [folder]   (the seed is fixed: same rows each run;
the folder, tests/e2e/cases by default, is where the files go)
"""

import datetime
import os
import random
import zoneinfo

import gen_table
from gen_table import lines_value, lit
from gen_table import trace_fields as trace

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
CYCLE_DAYS = 146097
JDN_OF_ORDINAL_0 = 1721425  # date.toordinal() + 1721425 is the Julian Day Number
UNIX_EPOCH = datetime.date(1970, 1, 1).toordinal()

# ---- dates of any year, by 400-year cycles -------------------------------------


def to_ordinal(y, m, d):
    k = (y - 1) // 400
    return datetime.date(y - 400 * k, m, d).toordinal() + CYCLE_DAYS * k


def from_ordinal(n):
    k = (n - 1) // CYCLE_DAYS
    d = datetime.date.fromordinal(n - CYCLE_DAYS * k)
    return d.year + 400 * k, d.month, d.day


def iso_week(y, m, d):
    k = (y - 1) // 400
    iy, w, wd = datetime.date(y - 400 * k, m, d).isocalendar()
    return iy + 400 * k, w, wd


def tax_week(y, m, d):
    ty = y if (m, d) >= (4, 6) else y - 1
    n = to_ordinal(y, m, d) - to_ordinal(ty, 4, 6)
    return ty, n // 7 + 1, n % 7 + 1


def tax_month(y, m, d):
    # The tax month opened on the 6th of this month, or of the month before.
    oy, om = (y, m) if d >= 6 else ((y, m - 1) if m > 1 else (y - 1, 12))
    day = to_ordinal(y, m, d) - to_ordinal(oy, om, 6) + 1
    ty = oy if om >= 4 else oy - 1
    return ty, (om - 4) % 12 + 1, day


def day_of_year(y, m, d):
    return to_ordinal(y, m, d) - to_ordinal(y, 1, 1) + 1


# ---- the program's digits -------------------------------------------------------


def digits(v, count, base):
    assert v >= 0
    out = ""
    for _ in range(count):
        out = DIGITS[v % base] + out
        v //= base
    return out


WIDTH = {10: 10, 16: 8, 36: 6}
BASE_WORD = {10: "#", 16: "$", 36: "$$"}

# ---- case-file writing -------------------------------------------------------


class Table(gen_table.Table):
    def __init__(self, title):
        super().__init__(title, "gen_sources.py")

    def row(self, name, words, con, stdout=""):
        parts = [f"words = {lit(words)}"]
        if stdout:
            parts.append(f"stdout = {lit(stdout)}")
        parts.append(f"con = {lines_value(con)}")
        self.add(name, parts)

    def write(self, name):
        super().write(os.path.join(gen_table.out_folder(CASES), name))


# ---- round trips --------------------------------------------------------------

# Separators that are no digit in any base and that a batch file passes as
# they are; in base 36 the date-time separator T would be a digit.
SEPARATORS = "-/.:_"


class Form:
    """flags: what F is given; write(moment, base, seps) -> the text; read(moment)
    -> the moment the text shows, as (y, m, d, secs); fits(moment) -> whether
    the form can show the moment in the base."""

    def __init__(self, name, flags, date_part, time_part=True, whole=None, fits=None, shows=None):
        self.name, self.flags = name, flags
        self.date_part, self.time_part, self.whole = date_part, time_part, whole
        self.fits = fits or (lambda mo, base: True)
        self.shows = shows or (lambda mo: mo)

    def write(self, mo, base, seps):
        y, m, d, secs = mo
        sep_dt, sep_d, sep_t = seps
        if self.whole:
            return self.whole(mo, base)
        two = lambda v: digits(v, 2, base)  # noqa: E731
        text = ""
        if self.date_part:
            text = self.date_part(y, m, d, base, sep_d, two)
        if self.time_part:
            h, rest = divmod(secs, 3600)
            time = two(h) + sep_t + two(rest // 60) + sep_t + two(rest % 60)
            text = text + sep_dt + time if self.date_part else time
        return text


def y4(y, base):
    return digits(y, 4, base)


def fits4(mo, base):
    return mo[0] < base ** 4


def unix_text(mo, base):
    y, m, d, secs = mo
    return digits((to_ordinal(y, m, d) - UNIX_EPOCH) * 86400 + secs, WIDTH[base], base)


def unix_fits(mo, base):
    y, m, d, secs = mo
    u = (to_ordinal(y, m, d) - UNIX_EPOCH) * 86400 + secs
    return 0 <= u <= 2**31 - 1


def jdn_text(mo, base):
    y, m, d, _ = mo
    return digits(to_ordinal(y, m, d) + JDN_OF_ORDINAL_0, WIDTH[base], base)


def week_fits(conv):
    return lambda mo, base: 1 <= conv(*mo[:3])[0] < base ** 4


FORMS = [
    Form("calendar", 0, lambda y, m, d, b, s, two: y4(y, b) + s + two(m) + s + two(d), fits=fits4),
    Form("ISO week", 4, lambda y, m, d, b, s, two: (lambda iy, w, wd: y4(iy, b) + s + two(w) + s + two(wd))(
        *iso_week(y, m, d)), fits=week_fits(iso_week)),
    Form("tax week", 32, lambda y, m, d, b, s, two: (lambda ty, w, wd: y4(ty, b) + s + two(w) + s + two(wd))(
        *tax_week(y, m, d)), fits=lambda mo, base: 0 <= tax_week(*mo[:3])[0] < base ** 4),
    Form("tax month", 64, lambda y, m, d, b, s, two: (lambda ty, tm, td: y4(ty, b) + s + two(tm) + s + two(td))(
        *tax_month(y, m, d)), fits=lambda mo, base: 0 <= tax_month(*mo[:3])[0] < base ** 4),
    Form("ordinal", 128, lambda y, m, d, b, s, two: y4(y, b) + s + digits(day_of_year(y, m, d), 3, b), fits=fits4),
    Form("day-month-year", 2048, lambda y, m, d, b, s, two: two(d) + s + two(m) + s + y4(y, b), fits=fits4),
    Form("time only", 2, None, shows=lambda mo: (1, 1, 1, mo[3])),
    Form("Unix", 16, None, whole=unix_text, fits=unix_fits),
    # The day number is the only field read as such: date only.
    Form("day number", 9, None, whole=jdn_text, shows=lambda mo: (mo[0], mo[1], mo[2], 0)),
]


def random_moment(rng, first, last):
    n = rng.randint(to_ordinal(first, 1, 1), to_ordinal(last, 12, 31))
    return (*from_ordinal(n), rng.randrange(86400))


def calendar_word(mo):
    y, m, d, secs = mo
    h, rest = divmod(secs, 3600)
    return f"T{y}-{m:02d}-{d:02d}T{h:02d}:{rest // 60:02d}:{rest % 60:02d}"


def fixed_moments():
    def at(y, m, d, h=0, mi=0, s=0):
        return (y, m, d, (h * 60 + mi) * 60 + s)
    return [
        at(2006, 4, 29, 12, 34, 56),
        at(1, 1, 1),                    # tax year 0, ISO year 1
        at(1, 4, 6, 23, 59, 59),
        at(9999, 12, 31, 23, 59, 59),
        at(2021, 1, 3, 1, 2, 3),        # ISO 2020-W53-7
        at(2008, 12, 29, 22, 0, 0),     # ISO 2009-W01-1
        at(2024, 4, 5, 12, 0, 0),       # tax week 53 of 2023, two days long
        at(2024, 3, 8, 6, 30, 0),       # tax month 12, day 3, in a leap year
        at(2200, 3, 10, 18, 0, 0),      # the same beyond 2099, a common year
        at(2024, 12, 31, 0, 0, 1),      # day 366
        at(1970, 1, 1),                 # Unix 0
        at(2038, 1, 19, 3, 14, 7),      # Unix 2147483647
    ]


def round_trips(rng):
    table = Table("Round trips: the text that P writes in a form reads back with T to the moment it shows.")
    big = [random_moment(rng, 10000, 32766) for _ in range(3)]
    for form in FORMS:
        table.section(form.name)
        moments = fixed_moments() + [random_moment(rng, 1, 9999) for _ in range(3)] + \
            [random_moment(rng, 1970, 2037) for _ in range(2)]
        for base in (10, 16, 36):
            pool = moments + (big if base != 10 else [])
            for i, mo in enumerate(pool):
                if not form.fits(mo, base):
                    continue
                # Mostly the default separators; some rows another set.
                if i % 3 == 2:
                    seps = tuple(rng.choice(SEPARATORS) for _ in range(3))
                else:
                    seps = ("T", "-", ":")
                if base == 36 and seps[0] == "T":
                    seps = ("/",) + seps[1:]
                text = form.write(mo, base, seps)
                words = [calendar_word(mo), BASE_WORD[base]]
                defaults = ("T", "-", ":")
                for cmd, sep, default in zip("IJK", seps, defaults):
                    if sep != default:
                        words.append(cmd + sep)
                words += [f"F{form.flags}", "P", "T" + text, "X1"]
                y, m, d, secs = form.shows(mo)
                name = f"{form.name} base {base}: {mo[0]:04d}-{mo[1]:02d}-{mo[2]:02d} {mo[3]}"
                if name in table.names:
                    continue
                table.row(name, " ".join(words), [trace(y, m, d, secs), " TEMPORAX: ends OK."],
                          stdout=f"SET ={text}\n")
    return table


# ---- summer time ----------------------------------------------------------------

ZONES = [
    # zone, hours east, the switch A, years that the zone kept the rule
    ("Europe/London", 0, False, (1996, 2037)),
    ("Europe/Berlin", 1, False, (1996, 2037)),
    ("America/New_York", -5, True, (1987, 2006)),
]


def local_exists(local, zone):
    aware = local.replace(tzinfo=zone)
    back = aware.astimezone(datetime.timezone.utc).astimezone(zone).replace(tzinfo=None)
    return back == local


def transitions(zone, year):
    """The UTC instants in the year at which the zone's offset changes."""
    out = []
    t = datetime.datetime(year, 1, 1, tzinfo=datetime.timezone.utc)
    step = datetime.timedelta(hours=1)
    prev = t.astimezone(zone).utcoffset()
    while t.year == year:
        nxt = t + step
        off = nxt.astimezone(zone).utcoffset()
        if off != prev:
            out.append(nxt)
            prev = off
        t = nxt
    return out


def summer_row(table, zone_name, hours, variant, local):
    zone = zoneinfo.ZoneInfo(zone_name)
    aware = local.replace(tzinfo=zone, fold=0)
    gmt = local - aware.utcoffset()
    summer = aware.dst() != datetime.timedelta(0)
    secs = lambda t: t.hour * 3600 + t.minute * 60 + t.second  # noqa: E731
    words = [f"T{local:%Y-%m-%dT%H:%M:%S}"] + (["A1"] if variant else []) + ["X1", f"U{hours}"]
    con = [trace(local.year, local.month, local.day, secs(local)),
           " TEMPORAX: Summer=" + ("TRUE" if summer else "FALSE"),
           trace(gmt.year, gmt.month, gmt.day, secs(gmt)),
           " TEMPORAX: ends OK."]
    name = f"{zone_name} {local:%Y-%m-%d %H:%M:%S}"
    if name not in table.names:
        table.row(name, " ".join(words), con)


def summer(rng):
    table = Table("The zone offset U with the summer-time rule, in both variants, against zoneinfo.")
    for zone_name, hours, variant, (first, last) in ZONES:
        zone = zoneinfo.ZoneInfo(zone_name)
        table.section(f"{zone_name}: U{hours}" + (" with A1" if variant else ""))
        years = sorted({first, last, 2006} | {rng.randint(first, last) for _ in range(3)})
        for year in years:
            for change in transitions(zone, year):
                for delta in (-3601, -1, 0, 1, 3599, 3600):
                    local = (change + datetime.timedelta(seconds=delta)).astimezone(zone).replace(tzinfo=None)
                    if local_exists(local, zone):
                        summer_row(table, zone_name, hours, variant, local)
        table.section(f"{zone_name}: random moments")
        drawn = 0
        while drawn < 12:
            y, m, d, s = random_moment(rng, first, last)
            local = datetime.datetime(y, m, d) + datetime.timedelta(seconds=s)
            if local_exists(local, zone):
                summer_row(table, zone_name, hours, variant, local)
                drawn += 1
    return table


def main():
    rng = random.Random(20060429)
    round_trips(rng).write("getdt.txt")
    summer(rng).write("summer.txt")


if __name__ == "__main__":
    main()
