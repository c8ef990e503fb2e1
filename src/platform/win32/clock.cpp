// The DOS clock on Windows: the local clock, or the moment TEMPORAX_NOW fixes
// (see emulated/fixed_clock.h), which does not tick: its hundredths are 0.
// The real-time clock and the random seed are read from it
// (emulated/hosted_common.cpp).
#include "platform/dos_services.h"
#include "platform/emulated/fixed_clock.h"
#include "platform/win32/win32.h"

namespace {

// The state of TEMPORAX_NOW, looked at once, at the first reading.
enum class Fixed : uint8_t { Unknown, No, Yes };
Fixed FixedState = Fixed::Unknown;
SYSTEMTIME FixedNow {};

bool ClockIsFixed() {
    if (FixedState == Fixed::Unknown) {
        // An environment value holds at most 32,767 characters.
        static char value[32768];
        DWORD size = GetEnvironmentVariableA(FixedClockVariable, value, sizeof value);
        FixedState = Fixed::No;
        if (size > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
            if (size >= sizeof value) size = 0;
            FixedMoment m = FixedMomentOrStop(value, size);
            FixedNow.wYear = m.Year;
            FixedNow.wMonth = m.Month;
            FixedNow.wDay = m.Day;
            FixedNow.wDayOfWeek = m.Weekday;
            FixedNow.wHour = m.Hour;
            FixedNow.wMinute = m.Minute;
            FixedNow.wSecond = m.Second;
            FixedNow.wMilliseconds = 0;
            FixedState = Fixed::Yes;
        }
    }
    return FixedState == Fixed::Yes;
}

SYSTEMTIME ReadLocal() {
    Win32CheckBreak();
    if (ClockIsFixed()) return FixedNow;
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

}  // namespace

DosDate GetDosDate() {
    SYSTEMTIME t = ReadLocal();
    return DosDate{t.wYear, static_cast<uint8_t>(t.wMonth), static_cast<uint8_t>(t.wDay),
                   static_cast<uint8_t>(t.wDayOfWeek)};
}

DosTime GetDosTime() {
    SYSTEMTIME t = ReadLocal();
    return DosTime{static_cast<uint8_t>(t.wHour), static_cast<uint8_t>(t.wMinute), static_cast<uint8_t>(t.wSecond),
                   static_cast<uint8_t>(t.wMilliseconds / 10)};
}
