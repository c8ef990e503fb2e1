// A fixed clock for the hosted builds: when the environment variable
// TEMPORAX_NOW holds a moment, every reading of the clock (Now, the
// real-time clock and the random seed alike) is that moment, so that a
// script can be tried at a chosen time with the very program that is
// installed. The moment is local time, read in exactly one form,
// YYYY-MM-DDTHH:MM:SS, of the years 0000 to 9999; anything else ends the run
// with exit code 14, since a clock that silently fell back to the real time
// would make a test pass on the wrong day. Its hundredths are 0: it does not
// tick. On DOS the platform gives no such text, and the clock is DOS's.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/dos_services.h"

// Each reading of the clock: the fixed moment's, else the platform's own.
// The platform is asked for the text at every reading, not once for the
// run: where it never has one (DOS), the question folds away at link time
// and each reading is the platform's alone, at no cost in the .COM.
DosDate ClockDate();
DosTime ClockTime();
RtcDate ClockRtcDate();
RtcTime ClockRtcTime();

// The random seed of a reading of the clock: its bytes from the lowest are
// minute, hour, hundredths, second, as DOS's CX and DX hold them.
constexpr uint32_t ClockSeedOf(DosTime t) {
    return static_cast<uint32_t>(t.Second) << 24 | static_cast<uint32_t>(t.Hundredths) << 16 |
           static_cast<uint32_t>(t.Hour) << 8 | t.Minute;
}

// True when the text is exactly YYYY-MM-DDTHH:MM:SS and names a day of the
// Gregorian calendar; the date, its weekday worked out, and the time then
// hold it.
bool ParseFixedMoment(TextView text, DosDate& date, DosTime& time);
