// A zone file is read the way the C library reads it, and looked up the way
// it looks it up, so that both agree to the second: the same file for TZ, the
// same type before the first change, the same footer arithmetic (its change
// days counted from 1 January of the moment's UTC year, with the library's
// weekday formula, and nothing counted for years up to 1970). What this code
// does not parse exactly as the library would, it does not parse at all.
#include "platform/host/zone.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t SecondsPerDay = 86400;
// Beyond some 3,000 years either way the library is asked (and may refuse).
constexpr int64_t OwnSpan = 100'000'000'000;

// One change of a footer rule: its day (Jn, n or Mm.w.d) and its time.
struct ChangeRule {
    enum Kind { Julian1, Julian0, MonthWeekDay } Type = Julian0;
    int Day = 0;
    int Month = 0;
    int Week = 0;
    int32_t Secs = 2 * 3600;
};

enum class After { LastType, Rule, Library };

// The zone, looked up in the file's own bytes: nothing is copied out of them.
struct Zone {
    bool Read = false;
    bool Own = false;  // else localtime_r answers
    size_t Changes = 0;
    const unsigned char* Times = nullptr;   // 8 bytes each, big-endian
    const unsigned char* TypeOf = nullptr;  // of each change
    size_t Types = 0;
    const unsigned char* Type = nullptr;  // 6 bytes each: offset east of UTC, summer time, name
    After AfterLast = After::LastType;
    bool RuleDst = false;
    int32_t StdOffset = 0;
    int32_t DstOffset = 0;
    ChangeRule Start;  // of summer time
    ChangeRule End;
};

// The largest zone file of the tz database is under 4 KiB.
char ZoneBytes[16384];
Zone TheZone;

// The file's numbers are big-endian whatever the machine.
uint32_t Be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

int64_t Be64(const unsigned char* p) {
    return static_cast<int64_t>(static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// --- The footer: a rule string as zic writes it ----------------------------

// A zone name: three or more letters, or three or more letters, digits, "+"
// or "-" between "<" and ">".
bool ParseName(const char*& p) {
    const char* q = p;
    while (IsAlpha(*q)) ++q;
    if (q - p >= 3) {
        p = q;
        return true;
    }
    if (*p != '<') return false;
    q = p + 1;
    while (IsAlpha(*q) || IsDigit(*q) || *q == '+' || *q == '-') ++q;
    if (*q != '>' || q - (p + 1) < 3) return false;
    p = q + 1;
    return true;
}

// A number of at most `most` digits.
bool ParseNumber(const char*& p, int most, int& value) {
    if (!IsDigit(*p)) return false;
    value = 0;
    for (int n = 0; IsDigit(*p); ++n, ++p) {
        if (n == most) return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

// hh[:mm[:ss]] in seconds; `clamp` caps them at 24, 59 and 59 as the library
// does for a zone's offset (not for a change's time).
bool ParseClock(const char*& p, bool clamp, int32_t& secs) {
    int hh = 0, mm = 0, ss = 0;
    if (!ParseNumber(p, 3, hh)) return false;
    if (*p == ':') {
        ++p;
        if (!ParseNumber(p, 2, mm)) return false;
        if (*p == ':') {
            ++p;
            if (!ParseNumber(p, 2, ss)) return false;
        }
    }
    if (clamp) {
        hh = hh < 24 ? hh : 24;
        mm = mm < 59 ? mm : 59;
        ss = ss < 59 ? ss : 59;
    }
    secs = hh * 3600 + mm * 60 + ss;
    return true;
}

// An offset west of UTC, as written, into seconds east of it.
bool ParseOffset(const char*& p, int32_t& east) {
    int32_t sign = -1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? 1 : -1;
    int32_t secs;
    if (!ParseClock(p, true, secs)) return false;
    east = sign * secs;
    return true;
}

bool ParseChange(const char*& p, ChangeRule& r) {
    if (*p == 'M') {
        ++p;
        r.Type = ChangeRule::MonthWeekDay;
        if (!ParseNumber(p, 2, r.Month) || *p++ != '.' || !ParseNumber(p, 1, r.Week) || *p++ != '.' ||
            !ParseNumber(p, 1, r.Day))
            return false;
        if (r.Month < 1 || r.Month > 12 || r.Week < 1 || r.Week > 5 || r.Day > 6) return false;
    } else if (*p == 'J') {
        ++p;
        r.Type = ChangeRule::Julian1;
        if (!ParseNumber(p, 3, r.Day) || r.Day < 1 || r.Day > 365) return false;
    } else {
        r.Type = ChangeRule::Julian0;
        if (!ParseNumber(p, 3, r.Day) || r.Day > 365) return false;
    }
    r.Secs = 2 * 3600;
    if (*p == '/') {
        ++p;
        int32_t sign = 1;
        if (*p == '-') {
            sign = -1;
            ++p;
        }
        int32_t secs;
        if (!ParseClock(p, false, secs)) return false;
        r.Secs = sign * secs;
    }
    return true;
}

// "STD offset" or "STD offset DST [offset],start[/time],end[/time]".
bool ParseFooter(const char* p, Zone& z) {
    if (!ParseName(p) || !ParseOffset(p, z.StdOffset)) return false;
    if (*p == '\0') {
        z.RuleDst = false;
        return true;
    }
    if (!ParseName(p)) return false;
    z.DstOffset = z.StdOffset + 3600;
    if (*p != ',' && !ParseOffset(p, z.DstOffset)) return false;
    // A summer time without its rule would take the rules of the library's
    // posixrules file: left to the library.
    if (*p++ != ',' || !ParseChange(p, z.Start) || *p++ != ',' || !ParseChange(p, z.End)) return false;
    z.RuleDst = true;
    return *p == '\0';
}

// --- The file --------------------------------------------------------------

// Reads the file's bytes in place (the footer's closing line feed becomes
// its terminating NUL).
bool ParseZoneFile(unsigned char* p, size_t size, Zone& z) {
    // Counts: UT/local indicators, standard/wall indicators, leap seconds,
    // changes, types, characters of the names.
    uint64_t c[6];
    auto counts = [&c](const unsigned char* h) {
        for (int i = 0; i < 6; ++i) c[i] = Be32(h + 20 + 4 * i);
    };
    if (size < 44 || std::memcmp(p, "TZif", 4) != 0 || p[4] < '2') return false;
    counts(p);
    uint64_t first = 44 + c[3] * 5 + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
    if (first + 44 > size || std::memcmp(p + first, "TZif", 4) != 0) return false;
    unsigned char* h = p + first;
    counts(h);
    const uint64_t isUt = c[0], isStd = c[1], leaps = c[2], changes = c[3], types = c[4], chars = c[5];
    if (leaps != 0 || types == 0 || types > 255 || isStd > types || isUt > types) return false;
    uint64_t body = changes * 9 + types * 6 + chars + isStd + isUt;
    if (first + 44 + body >= size) return false;
    z.Changes = changes;
    z.Times = h + 44;
    z.TypeOf = z.Times + 8 * changes;
    z.Types = types;
    z.Type = z.TypeOf + changes;
    // In order, as zic writes them (the lookup searches them by halves), and
    // each of a type the file has.
    int64_t before = INT64_MIN;
    for (uint64_t i = 0; i < changes; ++i) {
        int64_t at = Be64(z.Times + 8 * i);
        if ((i > 0 && at <= before) || z.TypeOf[i] >= types) return false;
        before = at;
    }
    for (uint64_t i = 0; i < types; ++i) {
        const unsigned char* t = z.Type + 6 * i;
        if (t[4] > 1 || t[5] >= chars) return false;
    }
    // The footer: a rule string between two line feeds, maybe empty.
    char* foot = reinterpret_cast<char*>(h + 44 + body);
    char* end = reinterpret_cast<char*>(p + size);
    if (*foot != '\n') return false;
    char* close = static_cast<char*>(std::memchr(foot + 1, '\n', static_cast<size_t>(end - foot - 1)));
    if (close == nullptr) return false;
    *close = '\0';
    if (foot[1] == '\0')
        z.AfterLast = After::LastType;
    else
        z.AfterLast = ParseFooter(foot + 1, z) ? After::Rule : After::Library;
    return true;
}

// The file TZ names, as the library finds it, into path; false when TZ names
// none or the name does not fit.
bool ZonePath(char* path, size_t room) {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr && *tz == '\0') tz = "Universal";
    if (tz != nullptr && *tz == ':') ++tz;
    if (tz == nullptr) tz = "/etc/localtime";
    if (*tz == '\0') return false;
    const char* dir = "";
    const char* slash = "";
    if (*tz != '/') {
        dir = std::getenv("TZDIR");
        if (dir == nullptr || *dir == '\0') dir = "/usr/share/zoneinfo";
        slash = "/";
    }
    size_t a = std::strlen(dir), b = std::strlen(slash), n = std::strlen(tz);
    if (a + b + n >= room) return false;
    std::memcpy(path, dir, a);
    std::memcpy(path + a, slash, b);
    std::memcpy(path + a + b, tz, n + 1);
    return true;
}

// The whole file into ZoneBytes; false when it cannot be read or is larger.
bool ReadWhole(const char* path, size_t& size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(sizeof ZoneBytes);
    size = ok ? static_cast<size_t>(st.st_size) : 0;
    size_t got = 0;
    while (ok && got < size) {
        ssize_t n = read(fd, ZoneBytes + got, size - got);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            ok = false;
    }
    close(fd);
    return ok;
}

void ReadZone(Zone& z) {
    z = Zone{};
    z.Read = true;
    char path[4096];
    size_t size;
    // Whatever a failed parse left in z is never looked at.
    z.Own = ZonePath(path, sizeof path) && ReadWhole(path, size) &&
            ParseZoneFile(reinterpret_cast<unsigned char*>(ZoneBytes), size, z);
}

// --- The lookup ------------------------------------------------------------

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Year, month and day of a count of days from 1970-01-01.
void CivilFromDays(int64_t days, int64_t& y, int& m, int& d) {
    int64_t z = days + 719468;
    int64_t era = FloorDiv(z, 146097);
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr int MonthStart[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The moment of a rule's change in `year`, UTC, for a zone at `offset`.
int64_t ChangeIn(const ChangeRule& r, int64_t year, int32_t offset) {
    int64_t t = 0;
    if (year > 1970)
        t = ((year - 1970) * 365 + ((year - 1) / 4 - 1970 / 4) - ((year - 1) / 100 - 1970 / 100) +
             ((year - 1) / 400 - 1970 / 400)) *
            SecondsPerDay;
    const int leap = IsLeap(year) ? 1 : 0;
    switch (r.Type) {
    case ChangeRule::Julian1:
        t += (r.Day - 1) * SecondsPerDay;
        if (r.Day >= 60 && leap) t += SecondsPerDay;
        break;
    case ChangeRule::Julian0: t += r.Day * SecondsPerDay; break;
    case ChangeRule::MonthWeekDay: {
        t += MonthStart[leap][r.Month - 1] * SecondsPerDay;
        // The weekday of the month's first day, by Zeller's congruence.
        int64_t m1 = (r.Month + 9) % 12 + 1;
        int64_t yy0 = r.Month <= 2 ? year - 1 : year;
        int64_t yy1 = yy0 / 100;
        int64_t yy2 = yy0 % 100;
        int64_t dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
        if (dow < 0) dow += 7;
        int64_t d = r.Day - dow;
        if (d < 0) d += 7;
        const int length = MonthStart[leap][r.Month] - MonthStart[leap][r.Month - 1];
        for (int i = 1; i < r.Week; ++i) {
            if (d + 7 >= length) break;
            d += 7;
        }
        t += d * SecondsPerDay;
        break;
    }
    }
    return t - offset + r.Secs;
}

// The footer rule at t: whether summer time is on; its change days are those
// of t's UTC year.
bool RuleDstAt(const Zone& z, int64_t t) {
    if (!z.RuleDst) return false;
    int64_t y;
    int m, d;
    CivilFromDays(FloorDiv(t, SecondsPerDay), y, m, d);
    int64_t start = ChangeIn(z.Start, y, z.StdOffset);
    int64_t end = ChangeIn(z.End, y, z.DstOffset);
    // South of the equator summer time spans the turn of the year.
    return start > end ? (t < end || t >= start) : (t >= start && t < end);
}

// False when the library must answer.
bool OwnOffset(const Zone& z, int64_t t, int32_t& offset, bool& dst) {
    const size_t n = z.Changes;
    auto timeOf = [&z](size_t i) { return Be64(z.Times + 8 * i); };
    size_t type;
    if (n == 0 || t < timeOf(0)) {
        // Before the first change: the first standard-time type, else the first.
        type = 0;
        while (type < z.Types && z.Type[6 * type + 4] != 0) ++type;
        if (type == z.Types) type = 0;
    } else if (t >= timeOf(n - 1)) {
        if (z.AfterLast == After::Library) return false;
        if (z.AfterLast == After::Rule) {
            dst = RuleDstAt(z, t);
            offset = dst ? z.DstOffset : z.StdOffset;
            return true;
        }
        type = z.TypeOf[n - 1];
    } else {
        // The last change at or before t.
        size_t lo = 0, hi = n - 1;  // timeOf(lo) <= t < timeOf(hi)
        while (hi - lo > 1) {
            size_t mid = lo + (hi - lo) / 2;
            if (t < timeOf(mid))
                hi = mid;
            else
                lo = mid;
        }
        type = z.TypeOf[lo];
    }
    offset = static_cast<int32_t>(Be32(z.Type + 6 * type));
    dst = z.Type[6 * type + 4] != 0;
    return true;
}

}  // namespace

bool HostLocalTime(time_t t, struct tm& out) {
    if (!TheZone.Read) ReadZone(TheZone);
    int32_t offset = 0;
    bool dst = false;
    const int64_t when = t;
    if (!TheZone.Own || when > OwnSpan || when < -OwnSpan || !OwnOffset(TheZone, when, offset, dst))
        return localtime_r(&t, &out) != nullptr;
    const int64_t local = when + offset;
    const int64_t days = FloorDiv(local, SecondsPerDay);
    const int64_t secs = local - days * SecondsPerDay;
    int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    out = {};
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_mon = month - 1;
    out.tm_mday = day;
    out.tm_hour = static_cast<int>(secs / 3600);
    out.tm_min = static_cast<int>(secs / 60 % 60);
    out.tm_sec = static_cast<int>(secs % 60);
    // 1970-01-01 was a Thursday.
    int64_t weekday = (days + 4) % 7;
    out.tm_wday = static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
    out.tm_yday = MonthStart[IsLeap(year) ? 1 : 0][month - 1] + day - 1;
    out.tm_isdst = dst ? 1 : 0;
    out.tm_gmtoff = offset;
    return true;
}

void HostZoneReset() { TheZone = Zone{}; }

bool HostZoneIsOwn() {
    if (!TheZone.Read) ReadZone(TheZone);
    return TheZone.Own;
}
