// The DOS clock (int 21h 2Ah, 2Ch) and the BIOS real-time clock (int 1Ah
// functions 02h and 04h, every byte packed BCD).
#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

namespace {

// One int 1Ah call: AH is the function; CX and DX come back.
// True when the BIOS reports the clock as not running or being updated.
bool RtcCall(uint8_t function, uint16_t& cx, uint16_t& dx) {
    uint16_t ax = static_cast<uint16_t>(function << 8);
    bool carry;
    // Some BIOSes answer 02h/04h without touching the carry: clear it first.
    asm volatile("clc\n\t"
                 "int $0x1a"
                 : "+a"(ax), "=c"(cx), "=d"(dx), "=@ccc"(carry)
                 :
                 : "memory");
    return carry;
}

// The chip is briefly unreadable once a second while it updates: ask again
// a few times, and take zeros when it never answers.
void RtcRead(uint8_t function, uint16_t& cx, uint16_t& dx) {
    for (uint8_t attempt = 0; attempt < 4; ++attempt)
        if (!RtcCall(function, cx, dx)) return;
    cx = 0;
    dx = 0;
}

}  // namespace

DosDate GetDosDate() {
    DosRegs r;
    r.ax = 0x2A00;
    DosCall(r);
    // CX year, DH month, DL day, AL weekday (0 = Sunday).
    return DosDate{r.cx, static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx & 0xFF),
                   static_cast<uint8_t>(r.ax & 0xFF)};
}

DosTime GetDosTime() {
    DosRegs r;
    r.ax = 0x2C00;
    DosCall(r);
    // CH hour, CL minute, DH second, DL hundredths.
    return DosTime{static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx & 0xFF),
                   static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx & 0xFF)};
}

// DOS has no fixed clock: the program reads DOS's.
bool FixedClockText(Text<255>&) { return false; }

RtcDate ReadRtcDate() {
    uint16_t cx, dx;
    RtcRead(0x04, cx, dx);
    // CH century, CL year, DH month, DL day.
    return RtcDate{static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx & 0xFF), static_cast<uint8_t>(dx >> 8),
                   static_cast<uint8_t>(dx & 0xFF)};
}

RtcTime ReadRtcTime() {
    uint16_t cx, dx;
    RtcRead(0x02, cx, dx);
    // CH hours, CL minutes, DH seconds (DL is the summer-time flag).
    return RtcTime{static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx & 0xFF), static_cast<uint8_t>(dx >> 8)};
}
