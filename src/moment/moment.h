// The working moment: one date-time register for the whole run, and its saved
// copy. Between command words DayAdjust is 0, Seconds lies in 0..86399 and the
// date is one that MJDToYMD returned; within a command any field may stray, and
// Normalize folds it back.
#pragma once

#include <cstdint>

#include "calendar/day_numbers.h"

struct Moment {
    int16_t Year = 0;
    uint8_t Month = 0;    // 1..12 between words; a command may leave 0..255
    uint8_t Day = 0;      // valid between words; a command may leave 0..255
    int32_t DayAdjust = 0;  // whole days still to add
    int32_t Seconds = 0;    // after midnight of the date
};

extern Moment WorkMoment;
// What "S" saved and "R" restores: a moment as it stands between words
// (DayAdjust 0); all zero before any save.
extern Moment SavedMoment;

// The units of Seconds, each from the one below.
constexpr int32_t SecondsPerMinute = 60;
constexpr int32_t MinutesPerHour = 60;
constexpr int32_t SecondsPerHour = MinutesPerHour * SecondsPerMinute;
constexpr int32_t HoursPerDay = 24;
constexpr int32_t SecondsPerDay = HoursPerDay * SecondsPerHour;
static_assert(SecondsPerHour == 3600 && SecondsPerDay == 86400);

// The seconds of a time of day.
constexpr int32_t TimeOfDay(int32_t hours, int32_t minutes, int32_t seconds) {
    return (hours * MinutesPerHour + minutes) * SecondsPerMinute + seconds;
}
static_assert(TimeOfDay(23, 59, 59) == SecondsPerDay - 1);

// Day number of the fields as they stand, plus DayAdjust, plus the whole days
// of Seconds (floor division); Seconds keeps the remainder.
// Stops: 215 when the day number leaves 32 bits; 201 when it leaves the span
// of the calendar (no date could show it) and from YMDToMJD (month 15+).
void Normalize(Moment& m);

// Loads the moment from the DOS clock: date, then time and date again until
// the weekday agrees, so that time and date come from the same day; DayAdjust
// becomes 0. The random generator seeds itself at its first draw.
void LoadNow(Moment& m);
