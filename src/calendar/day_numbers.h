// Day numbers of the proleptic Gregorian calendar, astronomical years (year 0 is
// the year before year 1). A day number is the Modified Julian Date: day 0 is
// 1858-11-17, 1970-01-01 is 40587, 2000-03-01 is 51604. The span converted is
// 1 March -32000 (day -12366641) to 31 December 32767 (day 11289324).
//
// Years are counted from 1 March, so that the leap day ends the counting year
// and February's length never has to be looked up.
#pragma once

#include <cstdint>

constexpr int32_t DaysPerWeek = 7;
constexpr int32_t DaysPerYear = 365;
constexpr int32_t DaysPer4Years = 4 * DaysPerYear + 1;
constexpr int32_t DaysPer100Years = 25 * DaysPer4Years - 1;
constexpr int32_t DaysPer400Years = 4 * DaysPer100Years + 1;
static_assert(DaysPer400Years == 146097 && DaysPer100Years == 36524 && DaysPer4Years == 1461);

// Month lengths of a common year, index 1..12; index 0 (the December before) and
// 13 (the January after) let neighbours be looked up without wrapping.
constexpr uint8_t MonthLen[14] = {
    31,  // 0: December before
    31,  // 1: January
    28,  // 2: February
    31,  // 3: March
    30,  // 4: April
    31,  // 5: May
    30,  // 6: June
    31,  // 7: July
    31,  // 8: August
    30,  // 9: September
    31,  // 10: October
    30,  // 11: November
    31,  // 12: December
    31,  // 13: January after
};

// Days from 1 March to the first of month m of the counting year, m = 3..14
// (13, 14: January, February of the next calendar year); 0..2 are unused.
struct DaysToMonthTable {
    uint16_t Days[15];
    constexpr DaysToMonthTable() : Days() {
        for (int m = 3; m < 14; ++m) Days[m + 1] = static_cast<uint16_t>(Days[m] + MonthLen[m]);
    }
    constexpr uint16_t operator[](unsigned m) const { return Days[m]; }
};
inline constexpr DaysToMonthTable DaysToMonth{};
static_assert(DaysToMonth[3] == 0 && DaysToMonth[4] == 31 && DaysToMonth[13] == 306 && DaysToMonth[14] == 337);

// The days of the first u counting years (each from 1 March): the leap day
// ends every fourth, but not the hundredth unless it is the four-hundredth.
constexpr int32_t DaysOfCountingYears(int32_t u) { return u * DaysPerYear + u / 4 - u / 100 + u / 400; }
static_assert(DaysOfCountingYears(400) == DaysPer400Years && DaysOfCountingYears(100) == DaysPer100Years);

// The conversions count years from 1 March -32000, whole 400-year cycles
// before 1 March of year 0, so that the cycles line up with the calendar's.
constexpr int32_t YearOffset = 32000;
static_assert(YearOffset % 400 == 0);
// Days from 1 March -32000 to 1858-11-17, day 0: the years up to 1 March
// 1858, then 1 March to 17 November.
constexpr int32_t DaysFromEpochYear = DaysOfCountingYears(YearOffset + 1858) + DaysToMonth[11] + 17 - 1;
static_assert(DaysFromEpochYear == 80 * DaysPer400Years + 678881 && DaysFromEpochYear == 12366641);

// The span MJDToYMD converts: 1 March -32000 to 31 December 32767.
constexpr int32_t FirstDayNumber = -DaysFromEpochYear;
constexpr int32_t LastDayNumber = FirstDayNumber + DaysOfCountingYears(YearOffset + 32767) + DaysToMonth[12] + 31 - 1;
static_assert(FirstDayNumber == -12366641 && LastDayNumber == 11289324);

// Day numbers of two other epochs: 1970-01-01 (Unix time), and the offset of
// the Julian Day Number (the integer Julian Date at a day's noon).
constexpr int32_t MjdOf19700101 = FirstDayNumber + DaysOfCountingYears(YearOffset + 1969) + DaysToMonth[13];
static_assert(MjdOf19700101 == 40587);
constexpr int32_t JulianDayOffset = 2400001;

// Takes the fields as they stand: month 0 is December before, 13 and 14 are the
// next January and February, day 0 is the last day of the month before, and a
// day beyond the month counts on.
// Stops: 201 before 1 March -32000; 201 for a month of 15 or more.
int32_t YMDToMJD(int16_t year, uint8_t month, uint8_t day);

// A valid date for every day in the span; never stops. Outside the span the
// date means nothing: callers that can leave it check first.
void MJDToYMD(int32_t mjd, int16_t& year, uint8_t& month, uint8_t& day);

// MJDToYMD for a day number that may lie outside the span, where no date can
// show it. Stops: 201 (named `where`) outside the span.
void MJDToYMDChecked(int32_t mjd, int16_t& year, uint8_t& month, uint8_t& day, const char* where);

// 0 = Sunday .. 6 = Saturday. Stops: 215 above day 1159829326, 201 below
// -987654321; neither is reachable from a date.
uint8_t DayOfWeek(int32_t mjd);

// Gregorian rule on an unsigned year.
bool IsLeapYear(uint16_t year);
// The Gregorian rule on any signed year of the span (year 0 and -400 are leap
// years), for the fiscal dates, which must exist on every day of the span.
bool IsGregorianLeap(int32_t year);
// The signed year narrowed to IsLeapYear's argument: 201 for a negative year.
bool IsLeapYearChecked(int32_t year, const char* where);

// Day of the month of the Sunday on or before the date; 0 when that Sunday is
// the last day of the month before. Stops: 201 when the Sunday lies further back.
uint8_t SundayOnOrBefore(int16_t year, uint8_t month, uint8_t day);
