// A file's stamp as the hosted builds hand it to the program.
#pragma once

#include "platform/dos_services.h"
#include "platform/dos_structures.h"

// The local time of a file's last write, packed into the DOS (FAT) stamp.
// A FAT stamp cannot name a year outside its 128: rather than hand over a
// wrong date, the read fails with DOS error 13, "invalid data". A leap
// second is shown as the second before it.
inline StampResult HostStampOf(long year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
    if (year < StampFirstYear || year > StampLastYear) return StampResult{0, 13};
    return StampResult{PackFatStamp(StampFields{static_cast<int16_t>(year), month, day, hour, minute,
                                                static_cast<uint8_t>(second > 59 ? 59 : second)}),
                       0};
}
