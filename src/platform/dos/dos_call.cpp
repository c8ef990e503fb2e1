// The one int 21h call site for plain DOS functions, and the program's
// memory by segment and offset.
#include "platform/dos/dos_call.h"

#include "platform/dos_services.h"

bool DosCall(DosRegs& r) {
    bool carry;
    // DOS may change SI, DI and BP in some versions; BP is saved by hand
    // because the compiler may need it as the frame pointer.
    asm volatile("pushl %%ebp\n\t"
                 "int $0x21\n\t"
                 "popl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
                 :
                 : "esi", "edi", "memory");
    return carry;
}

uint16_t OwnSegment() {
    uint16_t seg;
    asm("movw %%cs, %0" : "=r"(seg));
    return seg;
}

// FS is the one segment register free for other segments: the compiler
// never uses it, and it is loaded afresh for every access.
uint8_t MemReadByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\t"
                 "movb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\t"
                 "movb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

uint16_t OwnPsp() {
    DosRegs r;
    r.ax = 0x6200;
    DosCall(r);
    return r.bx;
}

DosVersion GetDosVersion() {
    DosRegs r;
    r.ax = 0x3000;
    DosCall(r);
    return DosVersion{static_cast<uint8_t>(r.ax & 0xFF), static_cast<uint8_t>(r.ax >> 8)};
}
