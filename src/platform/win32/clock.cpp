// The DOS clock on Windows: the local clock. The real-time clock is read
// from it (emulated/real_time_clock.cpp); TEMPORAX_NOW is handed to the
// program as it is (FixedClockText), which reads it (moment/fixed_clock.h).
#include "platform/dos_services.h"
#include "platform/win32/win32.h"

namespace {

SYSTEMTIME ReadLocal() {
    Win32CheckBreak();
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

bool FixedClockText(Text<255>& text) {
    // An environment value holds at most 32,767 characters; its first 255
    // bytes are all the program reads.
    static char value[32768];
    text.Clear();
    DWORD size = GetEnvironmentVariableA(FixedClockVariable, value, sizeof value);
    if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (size >= sizeof value) size = sizeof value - 1;
    text.Append(TextView(value, static_cast<uint8_t>(size > 255 ? 255 : size)));
    return true;
}
