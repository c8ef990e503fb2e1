#!/usr/bin/env python3
"""Writes tests/e2e/cases/truncate.txt: the truncation command "Z" at every
kind of level, observed through the trace line.

Expected moments come from the definitions, worked out with Python's datetime:
isocalendar() and fromisocalendar() for the ISO week and year; for the tax
levels the fiscal year that opens on 6 April, its weeks counted from that day
and its months from the 6th of each calendar month; the calendar quarter; and
the weekend moves as the nearest working day in the stated direction.

Each row saves the start moment, then runs several levels, each followed by a
restore: "] X1 Z7 [ Z8 ...", so one start shows many levels.

Run: python3 tests/e2e/gen_truncate.py [folder]   (the seed is fixed: same rows each run;
the folder, tests/e2e/cases by default, is where the files go)
"""

import datetime
import os
import random

import gen_table
from gen_offsets import Table, fmt_now, random_moment, trace

DAY = datetime.timedelta(days=1)


def midnight(d):
    return datetime.datetime(d.year, d.month, d.day)


def tax_year_start(d):
    """The 6 April on or before the date."""
    april6 = datetime.datetime(d.year, 4, 6)
    return april6 if midnight(d) >= april6 else datetime.datetime(d.year - 1, 4, 6)


def tax_month_start(d):
    """The 6th on or before the date."""
    if d.day >= 6:
        return datetime.datetime(d.year, d.month, 6)
    before = midnight(d).replace(day=1) - DAY
    return datetime.datetime(before.year, before.month, 6)


def truncated(m, level):
    """The moment after "Z" with the level, by the level's definition."""
    if level == 0:
        return m
    if level == 1:
        return m.replace(second=0)
    if level == 2:
        return m.replace(minute=0, second=0)
    if level == 3:
        return midnight(m)
    if level == 4:
        return datetime.datetime(m.year, m.month, 1)
    if level == 5:
        return datetime.datetime(m.year, 1, 1)
    if level == 6 or level >= 18:
        return datetime.datetime(1, 1, 1)
    if level == 7:
        return midnight(m) - (m.isoweekday() - 1) * DAY
    if level == 8:
        return datetime.datetime.fromisocalendar(m.isocalendar()[0], 1, 1)
    if level == 9:
        return datetime.datetime(1858, 11, 17)
    if level == 10:
        return datetime.datetime(1970, 1, 1)
    if level == 11:
        start = tax_year_start(m)
        weeks = (midnight(m) - start).days // 7
        return start + weeks * 7 * DAY
    if level == 12:
        return tax_month_start(m)
    if level == 13:
        return tax_year_start(m)
    if level == 14:
        return datetime.datetime(m.year, (m.month - 1) // 3 * 3 + 1, 1)
    weekday = m.isoweekday()
    if weekday < 6:
        return m
    if level == 15:  # back to the Friday before
        return m - (weekday - 5) * DAY
    if level == 16:  # Saturday back to Friday, Sunday on to Monday
        return m - DAY if weekday == 6 else m + DAY
    return m + (8 - weekday) * DAY  # 17: on to the Monday after


# Wine's own start fails under a fake clock before the Unix epoch.
BEFORE_1970 = "Wine does not start with its clock set before 1970"


def levels_row(t, name, start, levels, dos=None):
    words = ["]", "X1"]
    con = [trace(start)]
    for i, level in enumerate(levels):
        if i:
            words.append("[")
            con.append(trace(start))
        words.append(f"Z{level}")
        con.append(trace(truncated(start, level)))
    con.append(" TEMPORAX: ends OK.")
    t.row(name, fmt_now(start), " ".join(words), con, dos=dos,
          windows=BEFORE_1970 if start.year < 1970 else None)


# Days where the week, tax and quarter levels change their answer.
EDGE_DAYS = ([(12, d) for d in range(25, 32)] + [(1, d) for d in range(1, 8)] +
             [(4, d) for d in range(1, 11)] + [(m, d) for m in range(1, 13) for d in range(1, 8)] +
             [(3, d) for d in range(1, 6)] + [(2, 29)] * 3 + [(m, 1) for m in (1, 4, 7, 10)] +
             [(m, 31) for m in (3, 12)] + [(m, 30) for m in (6, 9)])

WEEK_AND_TAX = [7, 8, 11, 12, 13, 14, 15, 16, 17]
PLAIN = [0, 1, 2, 3, 4, 5, 6, 9, 10]


def edge_rows(t):
    t.section("the documented examples")
    at = datetime.datetime
    examples = [
        ("13 before 6 April", at(2006, 4, 5, 10, 11, 12), 13, at(2005, 4, 6)),
        ("13 on 6 April", at(2006, 4, 6, 10, 11, 12), 13, at(2006, 4, 6)),
        ("14 in August", at(2006, 8, 20, 10, 11, 12), 14, at(2006, 7, 1)),
        ("7 on a Sunday", at(2006, 4, 30, 10, 11, 12), 7, at(2006, 4, 24)),
        ("8 in week 52 of the year before", at(2006, 1, 1, 10, 11, 12), 8, at(2005, 1, 3)),
        ("15 on a Saturday", at(2006, 4, 29, 14, 30, 0), 15, at(2006, 4, 28, 14, 30, 0)),
        ("15 on a Sunday", at(2006, 4, 30, 14, 30, 0), 15, at(2006, 4, 28, 14, 30, 0)),
        ("16 on a Saturday", at(2006, 4, 29, 14, 30, 0), 16, at(2006, 4, 28, 14, 30, 0)),
        ("16 on a Sunday", at(2006, 4, 30, 14, 30, 0), 16, at(2006, 5, 1, 14, 30, 0)),
        ("17 on a Saturday", at(2006, 4, 29, 14, 30, 0), 17, at(2006, 5, 1, 14, 30, 0)),
        ("17 on a Sunday", at(2006, 4, 30, 14, 30, 0), 17, at(2006, 5, 1, 14, 30, 0)),
        ("15 on a Wednesday", at(2006, 4, 26, 14, 30, 0), 15, at(2006, 4, 26, 14, 30, 0)),
        ("16 on a Wednesday", at(2006, 4, 26, 14, 30, 0), 16, at(2006, 4, 26, 14, 30, 0)),
        ("17 on a Wednesday", at(2006, 4, 26, 14, 30, 0), 17, at(2006, 4, 26, 14, 30, 0)),
        ("6", at(2006, 4, 29, 12, 34, 56), 6, at(1, 1, 1)),
        ("18", at(2006, 4, 29, 12, 34, 56), 18, at(1, 1, 1)),
        ("255", at(2006, 4, 29, 12, 34, 56), 255, at(1, 1, 1)),
        ("0", at(2006, 4, 29, 12, 34, 56), 0, at(2006, 4, 29, 12, 34, 56)),
        ("11 on a Saturday", at(2006, 4, 29, 12, 34, 56), 11, at(2006, 4, 27)),
        ("12 after the 6th", at(2006, 4, 29, 12, 34, 56), 12, at(2006, 4, 6)),
        ("12 before the 6th", at(2006, 4, 5, 12, 34, 56), 12, at(2006, 3, 6)),
        ("12 on 3 March of a leap year", at(2004, 3, 3, 12, 34, 56), 12, at(2004, 2, 6)),
        ("12 on 5 January", at(2006, 1, 5, 12, 34, 56), 12, at(2005, 12, 6)),
        ("11 in the short week 53", at(2005, 4, 5, 12, 34, 56), 11, at(2005, 4, 5)),
        ("11 in week 53 of a leap tax year", at(2004, 4, 4, 12, 34, 56), 11, at(2004, 4, 4)),
        ("1 keeps the minute", at(2006, 4, 29, 12, 34, 56), 1, at(2006, 4, 29, 12, 34, 0)),
        ("2 keeps the hour", at(2006, 4, 29, 12, 34, 56), 2, at(2006, 4, 29, 12, 0, 0)),
        ("8 in week 1 of the next year", at(2008, 12, 29, 12, 34, 56), 8, at(2008, 12, 29)),
        ("8 in week 53", at(2021, 1, 3, 12, 34, 56), 8, at(2019, 12, 30)),
    ]
    for name, start, level, want in examples:
        # The documented result must agree with the definitions.
        assert truncated(start, level) == want, (name, truncated(start, level), want)
        t.row(f"level {name}", fmt_now(start), f"X1 Z{level}",
              [trace(start), trace(want), " TEMPORAX: ends OK."])
    # The tax month of 1 to 5 March needs February's length by the Gregorian
    # rule, in centuries too.
    for year in (2100, 1900):
        start = datetime.datetime(year, 3, 3, 8, 0, 0)
        levels_row(t, f"tax month and week on 3 March {year}", start, [12, 11, 13],
                   dos="the DOS clock holds only the years 1980 to 2099")


def random_rows(t, rng):
    t.section("week, tax, quarter and weekend levels from random moments")
    for i in range(80):
        levels_row(t, f"week and tax levels {i + 1}", random_moment(rng, EDGE_DAYS), WEEK_AND_TAX)
    t.section("the plain cuts, the epochs and a level above 17")
    for i in range(15):
        levels_row(t, f"plain levels {i + 1}", random_moment(rng), PLAIN + [rng.randint(18, 255)])


def main():
    rng = random.Random(20060430)
    t = Table("Truncation of the moment, seen through the trace line.", "gen_truncate.py")
    edge_rows(t)
    random_rows(t, rng)
    t.write(os.path.join(gen_table.out_folder(), "truncate.txt"))


if __name__ == "__main__":
    main()
