#include "calendar/day_numbers.h"

#include "base/checked.h"
#include "channels/run_error.h"

int32_t YMDToMJD(int16_t year, uint8_t month, uint8_t day) {
    int32_t y = year;
    uint16_t m = month;
    if (m < 3) {
        m = static_cast<uint16_t>(m + 12);
        y -= 1;
    }
    // y in [0, 65535]: the divisions below work on a non-negative value.
    uint32_t u = CheckedRange<uint16_t>(y + YearOffset, "YMDToMJD");
    int32_t n = -DaysFromEpochYear - 1;
    n += static_cast<int32_t>(u / 400) * DaysPer400Years;
    u %= 400;
    n += static_cast<int32_t>(u / 100) * DaysPer100Years;
    u %= 100;
    n += static_cast<int32_t>(u / 4) * DaysPer4Years;
    u %= 4;
    n += static_cast<int32_t>(u) * DaysPerYear;
    if (m > 14) RunError(ErrRange, "YMDToMJD");
    return n + DaysToMonth[m] + day;
}

void MJDToYMD(int32_t mjd, int16_t& year, uint8_t& month, uint8_t& day) {
    // The days since 1 March -32000: not negative in the span, so the
    // divisions are unsigned. Outside the span the result is meaningless but
    // defined: the arithmetic wraps in unsigned, and nothing stops.
    uint32_t d = static_cast<uint32_t>(mjd) + DaysFromEpochYear;
    uint32_t q = d / DaysPer400Years;
    int32_t y = -YearOffset + static_cast<int32_t>(400 * q);
    d -= DaysPer400Years * q;
    q = d / DaysPer100Years;
    if (q > 3) q = 3;
    y += static_cast<int32_t>(100 * q);
    d -= DaysPer100Years * q;
    uint16_t w = static_cast<uint16_t>(d);  // [0, 36524] in the span: fits 16 bits
    uint16_t q4 = static_cast<uint16_t>(w / DaysPer4Years);
    y += 4 * q4;
    w = static_cast<uint16_t>(w - DaysPer4Years * q4);
    uint16_t q1 = static_cast<uint16_t>(w / DaysPerYear);
    if (q1 > 3) q1 = 3;
    y += q1;
    w = static_cast<uint16_t>(w - DaysPerYear * q1);  // [0, 365], 0 being 1 March
    uint16_t m = static_cast<uint16_t>(w / 32 + 3);
    if (m < 14 && w >= DaysToMonth[m + 1]) ++m;
    day = static_cast<uint8_t>(w + 1 - DaysToMonth[m]);
    if (m > 12) {
        m = static_cast<uint16_t>(m - 12);
        ++y;
    }
    month = static_cast<uint8_t>(m);
    year = static_cast<int16_t>(y);
}

void MJDToYMDChecked(int32_t mjd, int16_t& year, uint8_t& month, uint8_t& day, const char* where) {
    // Beyond the span MJDToYMD would hand back a meaningless date as if valid.
    if (mjd < FirstDayNumber || mjd > LastDayNumber) RunError(ErrRange, where);
    MJDToYMD(mjd, year, month, day);
}

uint8_t DayOfWeek(int32_t mjd) {
    // 987654321 mod 7 = 3, and day 0 was a Wednesday.
    int32_t s = CheckedAdd(mjd, 987654321, "DayOfWeek");
    return CheckedRange<uint8_t>(s % 7, "DayOfWeek", 0, 7);
}

bool IsGregorianLeap(int32_t year) {
    // A zero remainder is zero whatever the sign, so negative years need no care.
    if (year % 4 != 0) return false;
    if (year % 100 != 0) return true;
    return year % 400 == 0;
}

bool IsLeapYear(uint16_t year) { return IsGregorianLeap(year); }

bool IsLeapYearChecked(int32_t year, const char* where) {
    return IsLeapYear(CheckedRange<uint16_t>(year, where));
}

uint8_t SundayOnOrBefore(int16_t year, uint8_t month, uint8_t day) {
    int32_t r = static_cast<int32_t>(day) - DayOfWeek(YMDToMJD(year, month, day));
    return CheckedRange<uint8_t>(r, "SundayOnOrBefore");
}

static_assert(MonthLen[2] == 28 && MonthLen[0] == 31 && MonthLen[13] == 31);
