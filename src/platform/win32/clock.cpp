// The DOS clock and the real-time clock on Windows: both are the local clock.
#include "platform/dos_services.h"
#include "platform/win32/win32.h"

namespace {

SYSTEMTIME ReadLocal() {
    Win32CheckBreak();
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

uint8_t ToBcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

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

uint32_t ClockSeed() {
    DosTime t = GetDosTime();
    return (static_cast<uint32_t>(t.Second) << 24) | (static_cast<uint32_t>(t.Hundredths) << 16) |
           (static_cast<uint32_t>(t.Hour) << 8) | t.Minute;
}

RtcDate ReadRtcDate() {
    SYSTEMTIME t = ReadLocal();
    return RtcDate{ToBcd(t.wYear / 100), ToBcd(t.wYear % 100), ToBcd(t.wMonth), ToBcd(t.wDay)};
}

RtcTime ReadRtcTime() {
    SYSTEMTIME t = ReadLocal();
    return RtcTime{ToBcd(t.wHour), ToBcd(t.wMinute), ToBcd(t.wSecond)};
}
