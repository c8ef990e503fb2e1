// Prints what the calendar and the output forms make of inputs read from
// standard input, for check.py to compare with Python's datetime and dateutil.
// Linked with the unit tests' fake platform, so a stop shows as its exit code.
//
//   dump days      lines "Y M D COUNT": COUNT days from Y-M-D, one line each:
//                  "Y M D MJD  ISOY W WD BACK  TAXY W D BACK  TAXY M D BACK"
//   dump easter    lines "Y1 Y2": "Y M D" for each year
//   dump forms     lines "Y M D SECONDS FLAGS BASE RANGE SEED FROM LEN SUMMER
//                  SEPDATE SEPDATETIME SEPTIME ZONES", texts in hexadecimal
//                  or "-" when empty: "OK <hex>" or "STOP <code>"
#include <cstdio>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "calendar/easter.h"
#include "calendar/week_dates.h"
#include "fake_platform.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"
#include "text/format.h"
#include "text/random.h"

namespace {

std::string FromHex(const char* h) {
    std::string s;
    if (std::strcmp(h, "-") == 0) return s;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2) {
        unsigned v;
        std::sscanf(h + i, "%2x", &v);
        s += static_cast<char>(v);
    }
    return s;
}

std::string ToHex(const char* p, size_t n) {
    static const char* x = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += x[static_cast<unsigned char>(p[i]) >> 4];
        s += x[static_cast<unsigned char>(p[i]) & 15];
    }
    return s.empty() ? "-" : s;
}

template <uint8_t Cap>
Text<Cap> TextOf(const std::string& s) {
    return Text<Cap>(TextView(s.data(), static_cast<uint8_t>(s.size())));
}

void Days() {
    int y, m, d;
    long count;
    while (std::scanf("%d %d %d %ld", &y, &m, &d, &count) == 4) {
        int32_t first = YMDToMJD(static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d));
        for (long i = 0; i < count; ++i) {
            int32_t n = first + static_cast<int32_t>(i);
            int16_t yy, iy, ty, my;
            uint8_t mm, dd, id, td, md;
            int8_t iw, tw, mo;
            MJDToYMD(n, yy, mm, dd);
            ISOWeekOf(yy, mm, dd, iy, iw, id);
            TaxWeekOf(yy, mm, dd, ty, tw, td);
            TaxMonthOf(yy, mm, dd, my, mo, md);
            std::printf("%d %d %d %ld  %d %d %d %ld  %d %d %d %ld  %d %d %d %ld\n", yy, mm, dd,
                        static_cast<long>(n), iy, iw, id,
                        static_cast<long>(ISOWeekToMJD(iy, static_cast<uint8_t>(iw), id)), ty, tw, td,
                        static_cast<long>(TaxWeekToMJD(ty, static_cast<uint8_t>(tw), td)), my, mo, md,
                        static_cast<long>(TaxMonthToMJD(my, static_cast<uint8_t>(mo), md)));
        }
    }
}

void Easter() {
    long y1, y2;
    while (std::scanf("%ld %ld", &y1, &y2) == 2) {
        for (long y = y1; y <= y2; ++y) {
            uint8_t m, d;
            EasterDate(static_cast<uint16_t>(y), m, d);
            std::printf("%ld %d %d\n", y, m, d);
        }
    }
}

void Forms() {
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        int y, m, d, summer;
        long seconds;
        unsigned flags, base, range, from, len;
        unsigned long seed;
        char sepDate[8], sepDateTime[8], sepTime[8], zones[32];
        if (std::sscanf(line, "%d %d %d %ld %u %u %u %lu %u %u %d %7s %7s %7s %31s", &y, &m, &d, &seconds,
                        &flags, &base, &range, &seed, &from, &len, &summer, sepDate, sepDateTime, sepTime,
                        zones) != 15)
            continue;
        // Only what a form reads; ResetFake would rebuild the whole fake
        // platform, its DOS memory included, for every line.
        Settings = SettingsRecord{};
        WorkMoment.Year = static_cast<int16_t>(y);
        WorkMoment.Month = static_cast<uint8_t>(m);
        WorkMoment.Day = static_cast<uint8_t>(d);
        WorkMoment.Seconds = static_cast<int32_t>(seconds);
        Settings.FormFlags = static_cast<uint16_t>(flags);
        Settings.Base = static_cast<uint16_t>(base);
        Settings.RandomRange = static_cast<uint16_t>(range);
        SetRandomSeed(static_cast<uint32_t>(seed));
        Settings.CopyFrom = static_cast<uint8_t>(from);
        Settings.CopyLen = static_cast<uint8_t>(len);
        SummerOn = static_cast<uint8_t>(summer);
        Settings.SepDate = TextOf<1>(FromHex(sepDate));
        Settings.SepDateTime = TextOf<1>(FromHex(sepDateTime));
        Settings.SepTime = TextOf<1>(FromHex(sepTime));
        Settings.ZoneNames = TextOf<10>(FromHex(zones));
        FormatText t;
        int code = StopCode([&] { t = FormatMoment(WorkMoment, Settings, SummerOn); });
        if (code == -1)
            std::printf("OK %s\n", ToHex(t.Data(), t.Size()).c_str());
        else
            std::printf("STOP %d\n", code);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ResetFake();
    std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "days")
            Days();
        else if (mode == "easter")
            Easter();
        else if (mode == "forms")
            Forms();
        else {
            std::fprintf(stderr, "usage: dump days|easter|forms < input\n");
            return 2;
        }
    } catch (const FakeHalt& h) {
        // A conversion stopped where it must not.
        std::printf("STOP %d %s\n", h.Code, Fake().Out.c_str());
        return 1;
    }
    return 0;
}
