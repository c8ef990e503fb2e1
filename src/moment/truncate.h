// Truncation of the working moment: back to the start of a unit (minute to
// year, ISO week and year, tax week, month and year, quarter), to one of two
// epoch dates, or off a weekend. Truncate never normalises: what it leaves in
// DayAdjust is applied by the normalisation after the command word.
//
// Levels: 0 nothing, 1 minute, 2 hour, 3 day, 4 month, 5 year, 6 and 18..255
// 0001-01-01, 7 ISO week, 8 ISO year, 9 1858-11-17, 10 1970-01-01, 11 tax week,
// 12 tax month, 13 tax year, 14 quarter, 15..17 weekend to working day.
#pragma once

#include <cstdint>

// Day shifts off a weekend: rows Saturday and Sunday (ISO weekdays 6 and 7),
// columns levels 15, 16 and 17 (WeekendBack, WeekendNearest, WeekendOn). Stored row by row as FF FF 02 FE 01 01.
constexpr int8_t WeekendShift[2][3] = {
    {-1, -1, +2},  // Saturday: Friday, Friday, Monday
    {-2, +1, +1},  // Sunday:   Friday, Monday, Monday
};

struct Moment;

// The levels of Truncate, the number the command "Z" takes. A number of 18 to
// 255 names none of them and cuts as FirstDay.
enum class TruncateLevel : uint8_t {
    None = 0,            // nothing
    Minute = 1,          // start of the minute
    Hour = 2,            // start of the hour
    Day = 3,             // start of the day
    Month = 4,           // first day of the month
    Year = 5,            // 1 January
    FirstDay = 6,        // 0001-01-01, the base of a date-time text
    IsoWeek = 7,         // Monday of the ISO week
    IsoYear = 8,         // Monday of ISO week 1
    MjdEpoch = 9,        // 1858-11-17, day number 0
    UnixEpoch = 10,      // 1970-01-01
    TaxWeek = 11,        // first day of the tax week
    TaxMonth = 12,       // the 6th that opens the tax month
    TaxYear = 13,        // the 6 April on or before the date
    Quarter = 14,        // first day of the calendar quarter
    WeekendBack = 15,    // Saturday and Sunday to the Friday before
    WeekendNearest = 16, // Saturday to Friday, Sunday to Monday
    WeekendOn = 17,      // Saturday and Sunday to the Monday after
};

// Cuts the moment by the level. IsoWeek, IsoYear, TaxWeek, TaxMonth and the
// weekend levels assign DayAdjust (0 between words, so the effect is that of
// adding).
// Stops: 215 at Quarter on a month of 0; the limits of ISOWeekOf (IsoWeek,
// IsoYear, the weekend levels), TaxWeekOf (TaxWeek) and TaxMonthOf (TaxMonth).
void Truncate(Moment& m, TruncateLevel level);
