// A fixed clock for the hosted builds: when the environment variable
// TEMPORAX_NOW holds a moment, every reading of the clock (Now and the
// real-time clock alike) is that moment, so that a script can be tried at a
// chosen time with the very program that is installed. The moment is local
// time, read in exactly one form, YYYY-MM-DDTHH:MM:SS; anything else is
// refused, since a clock that silently fell back to the real time would make
// a test pass on the wrong day.
#pragma once

#include <cstddef>
#include <cstdint>

// The variable, read from the process environment.
constexpr char FixedClockVariable[] = "TEMPORAX_NOW";

struct FixedMoment {
    uint16_t Year;    // 0..9999
    uint8_t Month;    // 1..12
    uint8_t Day;      // 1..the month's length
    uint8_t Weekday;  // 0 = Sunday .. 6
    uint8_t Hour;     // 0..23
    uint8_t Minute;   // 0..59
    uint8_t Second;   // 0..59
};

// True when `text` (`size` bytes) is exactly YYYY-MM-DDTHH:MM:SS and names a
// day of the Gregorian calendar; `out` then holds it, its weekday worked out.
bool ParseFixedMoment(const char* text, size_t size, FixedMoment& out);

// The console message for a value that is not a moment, without a line end:
// the value shown is cut to fit. Returns the message's size (below `cap`).
size_t FixedClockMessage(const char* value, size_t size, char* out, size_t cap);

// The moment that the value of TEMPORAX_NOW names; a value that is not one
// ends the run with that message on the console and ExitCode::BadFixedClock.
FixedMoment FixedMomentOrStop(const char* value, size_t size);
