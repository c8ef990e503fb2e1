// The output forms: a moment as text, in the form FormFlags chooses, with
// digits in the settings' Base. The moment is normalised (Seconds in
// 0..86399, DayAdjust 0) and is only read. Seconds count from midnight; the
// signed form counts from 1858-11-17 00:00:00 (day number 0) and Unix time
// from 1970-01-01 00:00:00.
//
// Whole-text forms take precedence in this order: RandomRange not 0,
// FormSigned, FormRandom, FormUnix. Only when none applies is the text a date
// part, a separator, a time part and, for FormText, a zone name. Then the cut
// of CopyFrom and CopyLen, which never cuts the sign of FormSigned.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "base/text.h"
#include "moment/moment.h"

// The bits of FormFlags. Bits 13 and 14 have no meaning.
enum : uint16_t {
    FormDateOnly = 0x0001,      // no time part, no date-time separator
    FormTimeOnly = 0x0002,      // no date part, no date-time separator
    FormIsoWeek = 0x0004,       // ISO 8601 week date
    FormDayNumber = 0x0008,     // date part is the Julian Day Number
    FormUnix = 0x0010,          // whole text: seconds since 1970-01-01
    FormTaxWeek = 0x0020,       // tax year (from 6 April), week, day
    FormTaxMonth = 0x0040,      // tax year, tax month, day of the tax month
    FormOrdinal = 0x0080,       // year and day of the year
    FormText = 0x0100,          // Sat, 29 Apr 2006 12:34:56 GMT
    FormQuarter = 0x0200,       // the quarter text
    FormDaySeconds = 0x0400,    // time part is the seconds since midnight
    FormDayMonthYear = 0x0800,  // day, month, year
    FormSigned = 0x1000,        // whole text: sign and seconds since day 0
    FormRandom = 0x8000,        // whole text: random digits
};

constexpr uint8_t FormatLength = 32;
using FormatText = Text<FormatLength>;

inline constexpr TextView PlusText{"+"};
inline constexpr TextView MinusText{"-"};

// Index 0 is Sunday, as DayOfWeek counts; 7 is Sunday again.
inline constexpr TextView DayNames[8] = {
    "Sun",  // 0
    "Mon",  // 1
    "Tue",  // 2
    "Wed",  // 3
    "Thu",  // 4
    "Fri",  // 5
    "Sat",  // 6
    "Sun",  // 7
};

// Index 1..12; index 0 is never used.
inline constexpr TextView MonthNames[13] = {
    "",     // 0
    "Jan",  // 1
    "Feb",  // 2
    "Mar",  // 3
    "Apr",  // 4
    "May",  // 5
    "Jun",  // 6
    "Jul",  // 7
    "Aug",  // 8
    "Sep",  // 9
    "Oct",  // 10
    "Nov",  // 11
    "Dec",  // 12
};

static_assert(DayNames[6] == TextView("Sat") && DayNames[7] == DayNames[0]);
static_assert(MonthNames[4] == TextView("Apr") && MonthNames[12] == TextView("Dec"));

// The moment m (normalised) in the form the settings choose, at most 32
// characters; summerOn (0 or 1) picks the zone name of FormText. Draws once
// from the random generator in the random forms (twice for FormRandom in
// base 16). The numeric forms are as wide as 2147483647 in the base: 10, 8 or
// 6 digits, and 5 for the seconds of the day after a date.
// Stops: 215 for a FormSigned or FormUnix count outside 32 bits; exit code 1
// for a negative number (FormUnix before 1970, a year below 0, a negative day
// number); 201 for a week number above 12 as FormText's month name.
FormatText FormatMoment(const Moment& m, const SettingsRecord& s, uint8_t summerOn);

// FormatMoment's text written at out, which has room for FormatRoom
// characters (the text is built there whole before it is cut); returns its
// length, at most 32. For the output lines, which take the text in place.
constexpr uint8_t FormatRoom = 65;
uint8_t FormatMomentAt(char* out, const Moment& m, const SettingsRecord& s, uint8_t summerOn);
