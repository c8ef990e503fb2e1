// The int 21h call site of every DOS function whose registers DosRegs holds,
// and the program's memory by segment and offset. Only the calls that pass a
// segment register (25h and 35h, the vectors: vectors.cpp) and the start's
// own (4Ah, and 40h and 4Ch for a start that fails: startup.cpp) issue int 21h
// themselves.
#include "platform/dos/dos_call.h"

#include "platform/dos_services.h"

bool DosCall(DosRegs& r) {
    DosCriticalError = 0;
    bool carry;
    // DOS may change SI, DI and BP in some versions; BP is saved by hand
    // because the compiler may need it as the frame pointer.
    asm volatile("pushl %%ebp\n\t"
                 "int $0x21\n\t"
                 "popl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
                 :
                 : "esi", "edi", "memory");
    if (carry && DosCriticalError != 0) r.ax = DosCriticalError;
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

// The runs use the string instructions: ES (and DS for a move within the
// far segment) holds the segment for one asm statement only and is put back
// there. Offsets and counts go in as 32-bit registers, since the code is
// 32-bit code with size prefixes; their high halves are zero.
EntryRun MemFindEntry(uint16_t segment, uint16_t offset, uint16_t limit, TextView text, uint16_t need) {
    for (;;) {
        if (offset >= limit) return EntryRun{offset, limit, 0};
        uint32_t at = offset;
        uint32_t left = static_cast<uint32_t>(limit - offset);
        bool found;
        asm volatile("pushw %%es\n\t"
                     "movw %w3, %%es\n\t"
                     "xorb %%al, %%al\n\t"
                     "cld\n\t"
                     "repne scasb\n\t"
                     "popw %%es"
                     : "+D"(at), "+c"(left), "=@ccz"(found)
                     : "r"(segment)
                     : "eax", "memory");
        if (!found) return EntryRun{offset, limit, 0};
        // The scan stops just past the zero byte it found.
        uint16_t zero = static_cast<uint16_t>(at - 1);
        uint16_t length = static_cast<uint16_t>(zero - offset);
        uint8_t n = length < text.size ? static_cast<uint8_t>(length) : text.size;
        uint8_t agree = 0;
        if (n != 0) {
            uint32_t source = Offset(text.data);
            at = offset;
            left = n;
            bool same;
            asm volatile("pushw %%es\n\t"
                         "movw %w4, %%es\n\t"
                         "cld\n\t"
                         "repe cmpsb\n\t"
                         "popw %%es"
                         : "+S"(source), "+D"(at), "+c"(left), "=@ccz"(same)
                         : "r"(segment)
                         : "memory");
            // The compare stops just past the first byte that differs.
            agree = static_cast<uint8_t>(same ? n : n - left - 1);
        }
        if (length == 0 || agree >= need) return EntryRun{offset, zero, agree};
        offset = static_cast<uint16_t>(zero + 1);
    }
}

void MemMoveDown(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
    uint32_t source = from, target = to, left = count;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %w3, %%ds\n\t"
                 "movw %w3, %%es\n\t"
                 "cld\n\t"
                 "rep movsb\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+S"(source), "+D"(target), "+c"(left)
                 : "r"(segment)
                 : "memory");
}

void MemWriteText(uint16_t segment, uint16_t offset, TextView bytes) {
    uint32_t source = Offset(bytes.data), target = offset, left = bytes.size;
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "cld\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+S"(source), "+D"(target), "+c"(left)
                 : "r"(segment)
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
