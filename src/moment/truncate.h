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
// columns levels 15, 16 and 17. Stored row by row as FF FF 02 FE 01 01.
constexpr int8_t WeekendShift[2][3] = {
    {-1, -1, +2},  // Saturday: Friday, Friday, Monday
    {-2, +1, +1},  // Sunday:   Friday, Monday, Monday
};

struct Moment;

// Cuts the moment by the level. Levels 7, 8, 11, 12 and 15..17 assign
// DayAdjust (0 between words, so the effect is that of adding).
// Stops: 215 at level 14 on a month of 0; the limits of ISOWeekOf (7, 8,
// 15..17), TaxWeekOf (11) and TaxMonthOf (12).
void Truncate(Moment& m, uint8_t level);
