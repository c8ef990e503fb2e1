// The DOS clock on the host: the system clock's local time from the C library
// (fixed for tests with faketime). The real-time clock and the random seed
// are read from it (emulated/hosted_common.cpp).
//
// Local time is a function of the second alone, and the C library's
// conversion costs far more than reading the clock; so the conversion of the
// last second read is kept, and a run that asks for the date, the time and
// the date again within one second converts once.
#include <ctime>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

struct LocalNow {
    struct tm Tm;
    uint8_t Hundredths;
};

struct {
    bool Valid = false;
    time_t Second = 0;
    struct tm Tm {};
} Converted;

LocalNow ReadLocal() {
    HostCheckBreak();
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (!Converted.Valid || Converted.Second != ts.tv_sec) {
        time_t secs = ts.tv_sec;
        struct tm tm {};
        // A time the library cannot show (far beyond any real clock) reads
        // as the zeroed fields, as it always has.
        if (localtime_r(&secs, &tm) == nullptr) tm = {};
        Converted.Tm = tm;
        Converted.Second = ts.tv_sec;
        Converted.Valid = true;
    }
    return LocalNow{Converted.Tm, static_cast<uint8_t>(ts.tv_nsec / 10000000)};
}

}  // namespace

DosDate GetDosDate() {
    LocalNow now = ReadLocal();
    return DosDate{static_cast<uint16_t>(now.Tm.tm_year + 1900), static_cast<uint8_t>(now.Tm.tm_mon + 1),
                   static_cast<uint8_t>(now.Tm.tm_mday), static_cast<uint8_t>(now.Tm.tm_wday)};
}

DosTime GetDosTime() {
    LocalNow now = ReadLocal();
    return DosTime{static_cast<uint8_t>(now.Tm.tm_hour), static_cast<uint8_t>(now.Tm.tm_min),
                   static_cast<uint8_t>(now.Tm.tm_sec), now.Hundredths};
}
