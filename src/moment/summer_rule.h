// The zone offset with the summer-time rule of the command "U". Read as the
// local clock time of a zone n hours east of Greenwich that keeps summer time,
// the moment becomes Greenwich time. Summer time is decided on hour keys of the
// moment's own year: (Month * 32 + Day) * 24 + hour, 32 day slots a month.
//
//   SummerVariant off: the moment less the offset, normalised, is tested;
//     summer from 01:00 on the last Sunday of March to 02:00 on the last Sunday
//     of October (both changes at 01:00 Greenwich time).
//   SummerVariant on: the moment before the offset is tested; summer from 02:00
//     on the first Sunday of April to 02:00 on the last Sunday of October.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "calendar/week_dates.h"
#include "moment/moment.h"

// Whether summer time is on: the result of the last summer-time test of the
// run, 0 or 1, and 0 until one is made. The textual output form picks its
// zone name by it. One instance for the run.
extern uint8_t SummerOn;

// The hour key of an hour of a date; hour 23 of 31 December, the largest of
// a normalised moment, fits 16 bits.
constexpr uint16_t HourKey(int32_t month, int32_t day, int32_t hour) {
    return static_cast<uint16_t>(MonthDayKey(month, day) * HoursPerDay + hour);
}
static_assert(HourKey(3, 26, 1) == (3 * 32 + 26) * 24 + 1 && HourKey(12, 31, 23) == 9983);

// The hour key of a normalised moment.
uint16_t SummerKey(const Moment& m);

// Moves the moment back by the offset (seconds) and by one hour more in summer
// time, by the rule the settings' SummerVariant picks; with Trace, the result
// goes to the console. Returns the result of the test, 1 in summer time, for
// SummerOn.
// Stops: 215 when the seconds overflow; those of Normalize.
uint8_t SummerRule(Moment& m, const SettingsRecord& s, int32_t offset);
