// ISO weeks, tax weeks and tax months.
//
// ISOWeekOf works on the Julian Day Number, whose day 0 is a Monday: the
// weekday is N mod 7 + 1, and shifting N back to the Thursday of its week puts
// that Thursday's ordinal day in the year, whose seventh part is the week.
#include "calendar/week_dates.h"

#include "calendar/day_numbers.h"
#include "base/checked.h"

namespace {

// The constants of the week-number rule of Tondering's Calendar FAQ. The
// count is shifted so that day 0 is 1 January -4799: -4800 is a multiple of
// 400, so that day opens a 400-year cycle, with its century and its leap
// years last; it lies twelve cycles before 1 January of year 1.
constexpr int32_t MjdOf00010101 = FirstDayNumber + DaysOfCountingYears(YearOffset) + DaysToMonth[13];
static_assert(MjdOf00010101 == -678575);
constexpr int32_t JulianDaysFromCycleStart = 12 * DaysPer400Years - (JulianDayOffset + MjdOf00010101);
// Julian Day 0 is a Monday, and Thursday decides a week's year.
constexpr int32_t MondayToThursday = 3;
constexpr int32_t ThursdayShift = JulianDaysFromCycleStart + MondayToThursday;
static_assert(ThursdayShift == 31741);
// The last day of a four-year group, day 1460, is the 366th of its leap year.
constexpr int32_t LastDayOf4Years = DaysPer4Years - 1;
static_assert(LastDayOf4Years == 1460);

}  // namespace

void ISOWeekOf(int16_t year, uint8_t month, uint8_t day, int16_t& isoYear, int8_t& week, uint8_t& weekday) {
    int32_t n = CheckedAdd(YMDToMJD(year, month, day), JulianDayOffset, "ISOWeekOf");
    // The Thursday of N's week, counted within its four-year group.
    int32_t d4 = (((n + ThursdayShift - (n % DaysPerWeek)) % DaysPer400Years) % DaysPer100Years) % DaysPer4Years;
    int32_t leap = d4 / LastDayOf4Years;
    int32_t d1 = ((d4 - leap) % DaysPerYear) + leap;
    week = CheckedRange<int8_t>(d1 / DaysPerWeek + 1, "ISOWeekOf");
    weekday = CheckedRange<uint8_t>(n % DaysPerWeek + 1, "ISOWeekOf");
    isoYear = year;
    if (month == 1 && week >= 52)
        isoYear = CheckedAddInt16(year, -1, "ISOWeekOf");
    else if (month == 12 && week == 1)
        isoYear = CheckedAddInt16(year, 1, "ISOWeekOf");
}

uint8_t FirstThursday(int16_t year) {
    // 3 January a Sunday (0) puts the first Thursday on the 7th, a Saturday on the 1st.
    return static_cast<uint8_t>(7 - DayOfWeek(YMDToMJD(year, 1, 3)));
}

int32_t ISOWeekToMJD(int16_t isoYear, uint8_t week, uint8_t weekday) {
    int16_t y = isoYear <= 0 ? static_cast<int16_t>(isoYear + 1) : isoYear;
    int32_t thursday = YMDToMJD(y, 1, FirstThursday(y));
    return thursday + 7 * static_cast<int32_t>(week) + weekday - 11;
}

namespace {

int16_t TaxYearOf(int16_t year, uint8_t month, uint8_t day, const char* where) {
    bool beforeApril6 = MonthDayKey(month, day) < TaxYearStartKey;
    return beforeApril6 ? CheckedAddInt16(year, -1, where) : year;
}

}  // namespace

void TaxWeekOf(int16_t year, uint8_t month, uint8_t day, int16_t& taxYear, int8_t& week, uint8_t& weekDay) {
    taxYear = TaxYearOf(year, month, day, "TaxWeekOf");
    // [0, 365] on a valid date.
    int32_t n = YMDToMJD(year, month, day) - YMDToMJD(taxYear, TaxYearStartMonth, TaxYearStartDay);
    week = CheckedRange<int8_t>(n / 7 + 1, "TaxWeekOf");
    weekDay = CheckedRange<uint8_t>(n % 7 + 1, "TaxWeekOf");
}

int32_t TaxWeekToMJD(int16_t taxYear, uint8_t week, uint8_t day) {
    return YMDToMJD(taxYear, TaxYearStartMonth, TaxYearStartDay) + (static_cast<int32_t>(week) - 1) * 7 +
           (static_cast<int32_t>(day) - 1);
}

void TaxMonthOf(int16_t year, uint8_t month, uint8_t day, int16_t& taxYear, int8_t& taxMonth, uint8_t& monthDay) {
    taxYear = year;
    int32_t m = month;
    // Days 1 to 5 belong to the tax month that opened in the month before.
    if (day < 6) --m;
    if (m < 4) {
        m += 12;
        taxYear = CheckedAddInt16(taxYear, -1, "TaxMonthOf");
    }
    taxMonth = CheckedRange<int8_t>(m - 3, "TaxMonthOf");
    int32_t t = static_cast<int32_t>(day) - 5;
    if (t < 1) {
        t += MonthLen[CheckedRange<uint8_t>(month - 1, "TaxMonthOf", 0, 13)];
        // 1 to 5 March count from 6 February, so February's length matters, by
        // the Gregorian rule: every March of the span has its tax-month date.
        if (month == 3 && IsGregorianLeap(year)) ++t;
    }
    monthDay = CheckedRange<uint8_t>(t, "TaxMonthOf");
}

int32_t TaxMonthToMJD(int16_t taxYear, uint8_t taxMonth, uint8_t day) {
    uint8_t m = static_cast<uint8_t>(taxMonth + 3);  // wraps: 253..255 give 0..2
    int16_t y = taxYear;
    if (m > 12) {
        m = static_cast<uint8_t>(m - 12);
        y = CheckedAddInt16(y, 1, "TaxMonthToMJD");
    }
    int32_t d = day;
    if (day < 6) {
        // Count from the 6th of the month before instead: the same day.
        m = static_cast<uint8_t>(m - 1);
        d += MonthLen[CheckedRange<uint8_t>(m, "TaxMonthToMJD", 0, 13)];
        if (m == 2 && IsGregorianLeap(y)) ++d;
        if (m == 0) {
            m = 12;
            y = CheckedAddInt16(y, -1, "TaxMonthToMJD");
        }
    }
    return YMDToMJD(y, m, 6) + d - 1;
}
