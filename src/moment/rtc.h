// The moment from the BIOS real-time clock, whose bytes are packed BCD.
#pragma once

#include <cstdint>

// (b >> 4) * 10 + (b & 0Fh), unvalidated: 9Ah gives 100, FFh gives 165.
constexpr uint8_t BcdToBin(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }

static_assert(BcdToBin(0x29) == 29 && BcdToBin(0x9A) == 100 && BcdToBin(0xFF) == 165);

// Sets the moment's Year, Month, Day and Seconds from the clock, reading the date before
// and after the time until the day byte agrees; DayAdjust is left alone. The
// bytes are taken as they come: the normalisation after the command resolves
// (or stops on) whatever the clock held.
struct Moment;
void ReadRTC(Moment& m);
