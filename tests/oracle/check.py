#!/usr/bin/env python3
"""Compares the core's calendar conversions and output forms with Python.

Week dates come from date.isocalendar(), day numbers from date.toordinal(),
Easter from dateutil.easter; tax weeks and tax months are worked out from their
definitions (the days since the 6 April, or since the 6th, that opened them).
The output forms are rebuilt here from those values for moments drawn at
random from a fixed seed.
"""
import argparse
import random
import subprocess
import sys
from datetime import date, timedelta

from dateutil.easter import easter, EASTER_WESTERN

MJD_ORDINAL = 678576          # date.toordinal() of 1858-11-17, day number 0
JULIAN_DAY_OFFSET = 2400001
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
INT32 = (-2**31, 2**31 - 1)


def mjd(d):
    return d.toordinal() - MJD_ORDINAL


def ordinal_any_year(y, m, d):
    """toordinal(), also for the years Python cannot hold (0 and 10000), through
    the 400-year cycle."""
    if y < 1:
        return date(y + 400, m, d).toordinal() - 146097
    if y > 9999:
        return date(y - 400, m, d).toordinal() + 146097
    return date(y, m, d).toordinal()


def tax_week(d):
    ty = d.year if (d.month, d.day) >= (4, 6) else d.year - 1
    n = d.toordinal() - ordinal_any_year(ty, 4, 6)
    return ty, n // 7 + 1, n % 7 + 1


def tax_month(d):
    sy, sm = d.year, d.month
    if d.day < 6:
        sm -= 1
        if sm == 0:
            sy, sm = sy - 1, 12
    opened = ordinal_any_year(sy, sm, 6)
    ty = sy if sm >= 4 else sy - 1
    return ty, (sm - 4) % 12 + 1, d.toordinal() - opened + 1


def run(dump, mode, text):
    out = subprocess.run([dump, mode], input=text, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        sys.exit(f"dump {mode} failed ({out.returncode}): {out.stdout[-300:]} {out.stderr[-300:]}")
    return out.stdout.splitlines()


class Failures:
    def __init__(self):
        self.count = 0

    def add(self, what):
        self.count += 1
        if self.count <= 20:
            print("FAIL", what)


def day_ranges():
    """Every day of the years around both ends, around the Gregorian reform and
    of 1890..2110; for every other year the days around 1 January, 1 to 6 March,
    6 April and the end of the year, where weeks and tax years turn."""
    full = [(1, 40), (1580, 1600), (1890, 2110), (9960, 9999)]
    ranges = [(date(a, 1, 1), (date(b, 12, 31) - date(a, 1, 1)).days + 1) for a, b in full]
    covered = set()
    for a, b in full:
        covered.update(range(a, b + 1))
    for y in range(1, 10000):
        if y in covered:
            continue
        ranges.append((date(y, 1, 1), 4))
        ranges.append((date(y, 2, 27), 8))
        ranges.append((date(y, 4, 4), 3))
        ranges.append((date(y, 12, 28), 4))
    return ranges


def check_days(dump, fails):
    ranges = day_ranges()
    lines = run(dump, "days", "".join(f"{d.year} {d.month} {d.day} {n}\n" for d, n in ranges))
    it = iter(lines)
    total = 0
    for start, n in ranges:
        for i in range(n):
            d = start + timedelta(days=i)
            got = next(it, None)
            total += 1
            if got is None:
                fails.add(f"{d}: no line")
                return total
            f = list(map(int, got.split()))
            n_mjd = mjd(d)
            iso = tuple(d.isocalendar())
            want = [d.year, d.month, d.day, n_mjd, *iso, n_mjd, *tax_week(d), n_mjd, *tax_month(d), n_mjd]
            if f != want:
                fails.add(f"{d}: got {f} want {want}")
    return total


def check_easter(dump, fails):
    lines = run(dump, "easter", "1583 9999\n")
    for line in lines:
        y, m, d = map(int, line.split())
        e = easter(y, EASTER_WESTERN)
        if (m, d) != (e.month, e.day):
            fails.add(f"Easter {y}: got {m}-{d} want {e}")
    if len(lines) != 9999 - 1583 + 1:
        fails.add(f"Easter: {len(lines)} lines")
    return len(lines)


# --- The output forms, rebuilt -------------------------------------------------

class Stop(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


def digits(v, count, base):
    if v < 0:
        raise Stop(1)
    s = ""
    for _ in range(count):
        s = DIGITS[v % base] + s
        v //= base
    return s[:15]


def fields_ordinal(y, m, d):
    """The day a year, month and day name when taken as they stand: month 0 the
    December before, 13 and 14 the next January and February, the day counted
    on from the first of the month."""
    if m > 14:
        raise Stop(201)
    if m == 0:
        y, m = y - 1, 12
    elif m > 12:
        y, m = y + 1, m - 12
    return ordinal_any_year(y, m, 1) + d - 1


def checked(v):
    if not INT32[0] <= v <= INT32[1]:
        raise Stop(215)
    return v


class Lcg:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 134775813 + 1) % 2**32
        return (self.seed * n) >> 32


def expected_form(c):
    y, m, d, secs = c["y"], c["m"], c["d"], c["secs"]
    flags, base = c["flags"], c["base"]
    rnd = Lcg(c["seed"])
    width = {10: 10, 16: 8, 36: 6}[base]
    own = date(y, m, d)
    day = mjd(own)
    sign = ""
    if c["range"]:
        text = digits(rnd.below(c["range"]), 5, base)
    elif flags & 0x1000:
        v = checked(checked(day * 86400) + secs)
        sign = "+" if v >= 0 else "-"
        text = digits(abs(v), width, base)
    elif flags & 0x8000:
        if base == 16:
            text = digits(rnd.below(256), 2, base)
            text += digits(rnd.below(256), 2, base)
        elif base == 36:
            text = digits(rnd.below(46656), 3, base)
        else:
            text = digits(rnd.below(10000), 4, base)
    elif flags & 0x10:
        text = digits(checked(checked((day - 40587) * 86400) + secs), width, base)
    else:
        text = dated_text(c, own, width)
    start = max(c["from"], 1) - 1
    return (sign + text[start:start + c["len"]])[:32], rnd.seed


def dated_text(c, own, width):
    flags, base, secs = c["flags"], c["base"], c["secs"]
    two = lambda v: digits(v, 2, base)
    hour, minute, second = secs // 3600, secs // 60 % 60, secs % 60
    if flags & 0x20:
        sy, sm, sd = tax_week(own)
    elif flags & 0x40:
        sy, sm, sd = tax_month(own)
    elif flags & 0x04:
        sy, sm, sd = own.isocalendar()
    else:
        sy, sm, sd = own.year, own.month, own.day
    sep = c["sepdate"]
    if flags & 0x02:
        text = ""
    elif flags & 0x08:
        text = digits(own.toordinal() + 1721425, width, base)
    elif flags & 0x100:
        wd = fields_ordinal(sy, sm, sd) % 7  # toordinal 7 is a Sunday
        if not 1 <= sm <= 12:
            raise Stop(201)
        names = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
        text = f"{'Sun Mon Tue Wed Thu Fri Sat'.split()[wd]}, {two(sd)} {names[sm - 1]} {digits(sy, 4, base)}"
    else:
        y4 = digits(sy, 4, base)
        if flags & 0x200:
            q = (sm - 1) // 3
            k = own.toordinal() - fields_ordinal(own.year, 3 * q + 1, 1) + 1
            qc = str(q + 1)
            text = f"{y4}{sep}{qc}{sep}{two(k)} {qc}Q{two(sy % 100)} {qc}Q{y4} "
        elif flags & 0x80:
            text = f"{y4}{sep}{digits(own.timetuple().tm_yday, 3, base)}"
        elif flags & 0x800:
            text = f"{two(sd)}{sep}{two(sm)}{sep}{y4}"
        else:
            text = f"{y4}{sep}{two(sm)}{sep}{two(sd)}"
    if flags & 0x100:
        text += " "
    elif not flags & 0x03:
        text += c["sepdt"]
    if not flags & 0x01:
        w = width if flags & 0x02 else 5
        if flags & 0x400:
            text += digits(secs, w, base)
        else:
            st = c["septime"]
            text += f"{two(hour)}{st}{two(minute)}{st}{two(second)}"
    if flags & 0x100:
        z = c["zones"]
        text += " GMT" if not z else " " + z[c["summer"] * 5:c["summer"] * 5 + 5]
    return text


def random_cases(count):
    r = random.Random(20060429)
    bits = [1 << i for i in range(16)]
    cases = []
    for _ in range(count):
        pick = r.random()
        if pick < 0.4:
            start, end = date(1, 1, 1), date(9999, 12, 31)
        elif pick < 0.7:
            start, end = date(1780, 1, 1), date(1940, 12, 31)
        else:
            start, end = date(1890, 1, 1), date(2050, 12, 31)
        d = start + timedelta(days=r.randrange((end - start).days + 1))
        flags = 0
        for b in bits:
            # Whole-text forms rarely, so that the dated forms get their share.
            if r.random() < (0.05 if b in (0x10, 0x1000, 0x8000) else 0.2):
                flags |= b
        cases.append({
            "y": d.year, "m": d.month, "d": d.day, "secs": r.randrange(86400),
            "flags": flags, "base": r.choice([10, 16, 36]),
            "range": r.choice([0] * 12 + [1, 7, 1000, 65535, r.randrange(1, 65536)]),
            "seed": r.randrange(2**32),
            "from": r.choice([0, 1, 1, 1, 1, 2, 5, 12, 20, 31, 40, 255]),
            "len": r.choice([255, 255, 255, 0, 1, 3, 8, 31]),
            "summer": r.randrange(2),
            "sepdate": r.choice(["-", "-", "", "/", "."]),
            "sepdt": r.choice(["T", "T", "", " ", "_"]),
            "septime": r.choice([":", ":", "", "."]),
            "zones": r.choice(["", "", "GMT  BST", "CET  CEST", "EST", "ABCDEFGHIJ", "  X  Y"]),
        })
    return cases


def hexed(s):
    return s.encode("latin-1").hex() or "-"


def check_forms(dump, fails, count):
    cases = random_cases(count)
    text = "".join(
        f"{c['y']} {c['m']} {c['d']} {c['secs']} {c['flags']} {c['base']} {c['range']} {c['seed']} "
        f"{c['from']} {c['len']} {c['summer']} {hexed(c['sepdate'])} {hexed(c['sepdt'])} "
        f"{hexed(c['septime'])} {hexed(c['zones'])}\n" for c in cases)
    lines = run(dump, "forms", text)
    if len(lines) != len(cases):
        fails.add(f"forms: {len(lines)} lines for {len(cases)} cases")
    for c, line in zip(cases, lines):
        try:
            want = "OK " + hexed(expected_form(c)[0])
        except Stop as s:
            want = f"STOP {s.code}"
        if line != want:
            shown = bytes.fromhex(line[3:]).decode("latin-1") if line.startswith("OK ") and line[3:] != "-" else line
            fails.add(f"form {c}: got {shown!r} want {want}")
    return len(cases)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True)
    ap.add_argument("--forms", type=int, default=40000)
    args = ap.parse_args()
    fails = Failures()
    days = check_days(args.dump, fails)
    years = check_easter(args.dump, fails)
    forms = check_forms(args.dump, fails, args.forms)
    print(f"{days} days, {years} Easter dates, {forms} formatted moments; {fails.count} failures")
    return 1 if fails.count else 0


if __name__ == "__main__":
    sys.exit(main())
