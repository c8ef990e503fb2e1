// The TEMPORAX_NOW form, shared by the POSIX and the Windows clocks.
#include "platform/emulated/fixed_clock.h"

#include <cstring>

#include "platform/dos_services.h"

namespace {

constexpr char Form[] = "YYYY-MM-DDTHH:MM:SS";
constexpr size_t FormSize = sizeof Form - 1;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int MonthLength(int year, int month) {
    constexpr uint8_t Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : Lengths[month - 1];
}

// Days from 1970-01-01 (a Thursday) in the proleptic Gregorian calendar,
// counted in 400-year eras so that years before 1 work out too.
long DaysFromEpoch(int year, int month, int day) {
    int y = month <= 2 ? year - 1 : year;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153L * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The number of `count` digits at `text`, or -1 when one is not a digit.
int Digits(const char* text, int count) {
    int v = 0;
    for (int k = 0; k < count; ++k) {
        if (text[k] < '0' || text[k] > '9') return -1;
        v = v * 10 + (text[k] - '0');
    }
    return v;
}

}  // namespace

bool ParseFixedMoment(const char* text, size_t size, FixedMoment& out) {
    if (size != FormSize) return false;
    for (size_t k = 0; k < FormSize; ++k) {
        bool digit = Form[k] >= 'A' && Form[k] <= 'Z' && Form[k] != 'T';
        if (!digit && text[k] != Form[k]) return false;
    }
    int year = Digits(text, 4), month = Digits(text + 5, 2), day = Digits(text + 8, 2);
    int hour = Digits(text + 11, 2), minute = Digits(text + 14, 2), second = Digits(text + 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > MonthLength(year, month)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    long weekday = (DaysFromEpoch(year, month, day) % 7 + 7 + 4) % 7;
    out = FixedMoment{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                      static_cast<uint8_t>(weekday), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                      static_cast<uint8_t>(second)};
    return true;
}

size_t FixedClockMessage(const char* value, size_t size, char* out, size_t cap) {
    size_t n = 0;
    auto put = [&](const char* p, size_t m) {
        for (size_t k = 0; k < m && n + 1 < cap; ++k) out[n++] = p[k];
    };
    // Every console message begins with the program's prefix.
    constexpr char Prefix[] = " TEMPORAX: ";
    constexpr char Head[] = "TEMPORAX_NOW=\"";
    constexpr char Tail[] = "\" Bad moment (YYYY-MM-DDTHH:MM:SS)";
    // The value is shown whole up to 40 bytes, which covers any typing slip.
    constexpr size_t Shown = 40;
    put(Prefix, sizeof Prefix - 1);
    put(Head, sizeof Head - 1);
    put(value, size < Shown ? size : Shown);
    if (size > Shown) put("...", 3);
    put(Tail, sizeof Tail - 1);
    return n;
}

FixedMoment FixedMomentOrStop(const char* value, size_t size) {
    FixedMoment m;
    if (ParseFixedMoment(value, size, m)) return m;
    TextView end = LineEnd();
    char line[128];
    size_t n = FixedClockMessage(value, size, line, sizeof line - end.size);
    std::memcpy(line + n, end.data, end.size);
    n += end.size;
    ConWrite(TextView(line, static_cast<uint8_t>(n)));
    Halt(ExitCode::BadFixedClock);
}
