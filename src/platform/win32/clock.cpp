// The DOS clock on Windows: the local clock. The real-time clock and the
// random seed are read from it (emulated/hosted_common.cpp).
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
