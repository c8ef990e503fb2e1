// Which instant a local time names, by one rule on every hosted build.
//
// Where the clocks are put back, a local time names two instants (the
// repeated autumn hour); where they are put forward, none (the skipped
// spring hour). The C library's mktime picks by its own guess, which glibc
// takes from its previous call, so the same words gave another stamp after
// an earlier conversion, and Windows' conversion has a choice of its own.
// Here the rule is the program's: a local time is read with the UTC offset
// in force before the change. So the repeated hour is its first instance
// (still summer time in autumn), and a skipped time is read in the time
// before the change (02:30 on the day the clocks go from 02:00 to 03:00
// becomes 03:30 summer time), as zoneinfo's fold=0 reads both.
//
// The OS is asked only the other way, instant to local time, which has one
// answer for every instant.
#pragma once

#include <cstdint>

// Local time (or UTC) as seconds since 1970-01-01 00:00:00, counted as if
// the day had no change of offset: the proleptic Gregorian calendar.
int64_t LocalFieldsToSeconds(int year, int month, int day, int hour, int minute, int second);

// The local time shown at the instant `utc` minus `utc` itself, in seconds:
// the offset east of UTC (with a leap-second zone's correction in it). False
// when the OS cannot convert that instant.
using LocalOffsetAt = bool (*)(int64_t utc, int64_t& offset);

// The instant (seconds since 1970, UTC) that the local time `local` (from
// LocalFieldsToSeconds) names by the rule above. False when the OS cannot
// convert the instants around it.
bool LocalToInstant(int64_t local, LocalOffsetAt offsetAt, int64_t& utc);
