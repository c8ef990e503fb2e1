// TZ read by POSIX's grammar before the C library reads it (see tz_rule.h).
// The C library then only ever sees a zone file's absolute path or a
// complete rule in which every field is in its range, which glibc and musl
// read alike.
#include "platform/posix/tz_rule.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

// The rules of a summer zone that names none: those of the United States
// and Canada since 2007, from the second Sunday of March to the first
// Sunday of November, 02:00 local time.
constexpr char DefaultRules[] = ",M3.2.0,M11.1.0";
constexpr char Utc[] = "UTC0";
constexpr char ZoneFolder[] = "/usr/share/zoneinfo";
// A longer TZ is no rule a person writes, and musl reads one beyond its
// PATH_MAX as UTC anyway.
constexpr size_t LongestRule = 255;

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One to `digits` digits, and no more, of a value at most `max`.
bool Number(const char*& p, int digits, unsigned max, unsigned& value) {
    value = 0;
    int n = 0;
    for (; n < digits && Digit(*p); ++n, ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
    return n > 0 && !Digit(*p) && value <= max;
}

bool Number(const char*& p, int digits, unsigned max) {
    unsigned ignored;
    return Number(p, digits, max, ignored);
}

// <...> of 3 or more letters, digits, + and -; or 3 or more letters.
bool Name(const char*& p) {
    const char* start = p;
    if (*p == '<') {
        ++p;
        while (Letter(*p) || Digit(*p) || *p == '+' || *p == '-') ++p;
        if (*p != '>' || p - start - 1 < 3) return false;
        ++p;
        return true;
    }
    while (Letter(*p)) ++p;
    return p - start >= 3;
}

// [+-]h[:mm[:ss]], the hours of at most `hourDigits` digits and `maxHours`.
bool Offset(const char*& p, int hourDigits, unsigned maxHours) {
    if (*p == '+' || *p == '-') ++p;
    if (!Number(p, hourDigits, maxHours)) return false;
    for (int field = 0; field < 2 && *p == ':'; ++field) {
        ++p;
        if (!Number(p, 2, 59)) return false;
    }
    return true;
}

bool UtcOffset(const char*& p) { return Offset(p, 2, 24); }

// Mm.w.d, Jn or n, then an optional /time.
bool Rule(const char*& p) {
    unsigned v = 0;
    if (*p == 'M') {
        ++p;
        if (!Number(p, 2, 12, v) || v < 1 || *p++ != '.') return false;
        if (!Number(p, 1, 5, v) || v < 1 || *p++ != '.') return false;
        if (!Number(p, 1, 6)) return false;
    } else if (*p == 'J') {
        ++p;
        if (!Number(p, 3, 365, v) || v < 1) return false;
    } else if (!Number(p, 3, 365)) {
        return false;
    }
    if (*p != '/') return true;
    ++p;
    return Offset(p, 3, 167);
}

// Whether TZ names a zone file; `out` then holds ":" and its absolute path.
bool ZoneFile(const char* tz, char* out, size_t cap) {
    const char* name = *tz == ':' ? tz + 1 : tz;
    if (*name == '\0') return false;
    const char* folder = "";
    if (*name != '/') {
        folder = HostVariable(Variable::TzDir);
        if (folder == nullptr || *folder == '\0') folder = ZoneFolder;
    }
    size_t f = std::strlen(folder), n = std::strlen(name);
    size_t size = 1 + f + (f > 0 ? 1 : 0) + n;
    if (size >= cap || size > PATH_MAX) return false;
    char* q = out;
    *q++ = ':';
    std::memcpy(q, folder, f);
    q += f;
    if (f > 0) *q++ = '/';
    std::memcpy(q, name, n + 1);
    // A folder (Europe) is no zone file; a damaged file is, and the C
    // library reads it its own way.
    struct stat st;
    return stat(out + 1, &st) == 0 && S_ISREG(st.st_mode);
}

// The note for a TZ read as UTC, on the console as every message is: the
// value shown is cut to 40 bytes, which covers any typing slip.
void NoteBadZone(const char* tz) {
    constexpr char Head[] = "TZ=\"";
    constexpr char Tail[] = "\" Bad time zone; UTC is used";
    constexpr size_t Shown = 40;
    char line[MessagePrefix.size + sizeof Head + Shown + 3 + sizeof Tail + 2];
    size_t n = 0;
    auto put = [&](const char* p, size_t m) {
        std::memcpy(line + n, p, m);
        n += m;
    };
    size_t size = std::strlen(tz);
    put(MessagePrefix.data, MessagePrefix.size);
    put(Head, sizeof Head - 1);
    put(tz, size < Shown ? size : Shown);
    if (size > Shown) put("...", 3);
    put(Tail, sizeof Tail - 1);
    TextView end = LineEnd();
    put(end.data, end.size);
    ConWrite(TextView(line, static_cast<uint8_t>(n)));
}

bool Prepared = false;
// The TZ entry put in place, and the one it replaced.
// Written at its use, not initialized: 4 KiB of initialized data is a page
// of the file that every run maps, most of them with no TZ to replace; and
// on pages of its own, apart from the small variables every run touches.
alignas(4096) char Entry[3 + PATH_MAX + 2];
const char* Replaced = nullptr;

}  // namespace

TzReading ReadTzRule(const char* tz, char* out, size_t cap) {
    const char* p = tz;
    if (!Name(p) || !UtcOffset(p)) return TzReading::Bad;
    if (*p == '\0') return TzReading::AsGiven;
    if (!Name(p)) return TzReading::Bad;
    if ((*p == '+' || *p == '-' || Digit(*p)) && !UtcOffset(p)) return TzReading::Bad;
    if (*p == '\0') {
        size_t n = static_cast<size_t>(p - tz);
        if (n + sizeof DefaultRules > cap) return TzReading::Bad;
        std::memcpy(out, tz, n);
        std::memcpy(out + n, DefaultRules, sizeof DefaultRules);
        return TzReading::Completed;
    }
    if (*p++ != ',' || !Rule(p) || *p++ != ',' || !Rule(p) || *p != '\0') return TzReading::Bad;
    return TzReading::AsGiven;
}

void HostPrepareLocalTime() {
    if (Prepared) return;
    Prepared = true;
    const char* tz = HostVariable(Variable::Tz);
    if (tz == nullptr || *tz == '\0') return;
    char* value = Entry + 3;
    size_t cap = sizeof Entry - 3;
    if (ZoneFile(tz, value, cap)) {
        if (std::strcmp(value + 1, tz) == 0) return;
    } else {
        TzReading r = *tz == ':' || std::strlen(tz) > LongestRule ? TzReading::Bad : ReadTzRule(tz, value, cap);
        if (r == TzReading::AsGiven) return;
        if (r == TzReading::Bad) {
            std::memcpy(value, Utc, sizeof Utc);
            NoteBadZone(tz);
        }
    }
    Replaced = tz - 3;
    std::memcpy(Entry, "TZ=", 3);
    // putenv keeps this very entry, which HostEntryAsGiven recognises.
    putenv(Entry);
}

const char* HostEntryAsGiven(const char* entry) {
    return entry == Entry && Replaced != nullptr ? Replaced : entry;
}
