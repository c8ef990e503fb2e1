// The DOS clock on the host: the system clock's local time from the C
// library. The real-time clock is read from it (emulated/real_time_clock.cpp);
// TEMPORAX_NOW is handed to the program as it is (FixedClockText), which
// reads it (moment/fixed_clock.h).
//
// Local time is a function of the second alone, and the C library's
// conversion costs far more than reading the clock; so the conversion of the
// last second read is kept, and a run that asks for the date, the time and
// the date again within one second converts once.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"
#include "platform/posix/tz_rule.h"

namespace {

// The local time's fields.
struct LocalMoment {
    uint16_t Year;
    uint8_t Month, Day, Weekday, Hour, Minute, Second;
};

struct LocalNow {
    LocalMoment Moment;
    uint8_t Hundredths;
};

struct {
    bool Valid = false;
    time_t Second = 0;
    LocalMoment Moment {};
} Converted;

// The first few readings ask the system itself; the later ones go through
// the C library's clock_gettime. That one reads the clock in the vDSO, with
// no system call, but its first use finds the vDSO's symbols, page faults
// that cost more than a few system calls: a run that reads the clock a few
// times (nearly every run reads the date, the time and the date again, to
// see midnight pass) makes as many calls, one that reads it often pays the
// vDSO's set-up once.
constexpr uint8_t SystemReadings = 4;
uint8_t Readings = 0;

void ReadClock(struct timespec& ts) {
    if (Readings < SystemReadings) {
        ++Readings;
        if (syscall(SYS_clock_gettime, CLOCK_REALTIME, &ts) == 0) return;
    }
    clock_gettime(CLOCK_REALTIME, &ts);
}

LocalNow ReadLocal() {
    HostCheckBreak();
    struct timespec ts;
    ReadClock(ts);
    if (!Converted.Valid || Converted.Second != ts.tv_sec) {
        time_t secs = ts.tv_sec;
        struct tm tm {};
        HostPrepareLocalTime();
        // A time the library cannot show (far beyond any real clock) reads
        // as the zeroed fields, as it always has.
        if (localtime_r(&secs, &tm) == nullptr) tm = {};
        // A leap second (tm_sec 60) is shown as the clock chip would: 60.
        Converted.Moment = LocalMoment{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
                                       static_cast<uint8_t>(tm.tm_mday),         static_cast<uint8_t>(tm.tm_wday),
                                       static_cast<uint8_t>(tm.tm_hour),         static_cast<uint8_t>(tm.tm_min),
                                       static_cast<uint8_t>(tm.tm_sec)};
        Converted.Second = ts.tv_sec;
        Converted.Valid = true;
    }
    return LocalNow{Converted.Moment, static_cast<uint8_t>(ts.tv_nsec / 10000000)};
}

}  // namespace

DosDate GetDosDate() {
    LocalMoment m = ReadLocal().Moment;
    return DosDate{m.Year, m.Month, m.Day, m.Weekday};
}

DosTime GetDosTime() {
    LocalNow now = ReadLocal();
    return DosTime{now.Moment.Hour, now.Moment.Minute, now.Moment.Second, now.Hundredths};
}

bool FixedClockText(Text<255>& text) {
    // Each clock reading asks; the variable is looked up once a run.
    const char* value = HostVariable(Variable::FixedClock);
    text.Clear();
    if (value == nullptr) return false;
    size_t n = strlen(value);
    text.Append(TextView(value, static_cast<uint8_t>(n > 255 ? 255 : n)));
    return true;
}
