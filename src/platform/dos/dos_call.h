// What the DOS platform's files share among themselves (not the core).
//
// The program is a tiny-model .COM: CS = DS = ES = SS = the PSP's segment for
// the whole run, so every pointer is an offset in that one segment. g++ -m16
// emits 32-bit code with size prefixes, and its string instructions use ES,
// so ES is never changed outside a single asm statement that puts it back;
// other segments are reached through FS only.
#pragma once

#include <cstdint>

// The registers of one int 21h call; the segment registers stay the
// program's own, so a pointer passed in DX is an offset in the program.
struct DosRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Runs int 21h with the registers and stores what DOS returns in them.
// True when DOS reports a failure (carry set); AX then holds the error number:
// for a critical error that the program's handler failed, DOS's number of
// that error (19 write-protected, 21 drive not ready, ...).
bool DosCall(DosRegs& r);

// Set by the critical-error handler: 19 plus the error's code, or 0.
extern "C" uint8_t DosCriticalError;

// The offset of a pointer into the program's segment: every object lives
// there, below 64 KiB.
inline uint16_t Offset(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// The program's own segment (the PSP's, as CS, DS, ES and SS are).
uint16_t OwnSegment();
