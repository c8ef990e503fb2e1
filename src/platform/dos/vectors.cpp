// The Ctrl-C / Ctrl-Break vector (int 23h): taken at start, handed back to
// its owner around a child's run (SwapVectors) and taken again after it.
#include "platform/dos/vectors.h"

#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

extern "C" char DosBreakHandler[];

namespace {

constexpr uint8_t BreakVector = 0x23;

uint16_t OwnerSegment = 0;
uint16_t OwnerOffset = 0;
bool Taken = false;

void SetVector(uint16_t segment, uint16_t offset) {
    // int 21h 25h takes the handler in DS:DX; DS is put back at once.
    asm volatile("pushw %%ds\n\t"
                 "movw %w0, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "r"(segment), "d"(offset), "a"(uint16_t{0x2500 | BreakVector})
                 : "memory");
}

}  // namespace

void TakeBreakVector() {
    uint16_t segment, offset;
    // int 21h 35h answers in ES:BX; ES is the program's again at once.
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %0\n\t"
                 "popw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(uint16_t{0x3500 | BreakVector})
                 : "memory");
    OwnerSegment = segment;
    OwnerOffset = offset;
    SetVector(OwnSegment(), Offset(DosBreakHandler));
    Taken = true;
}

void SwapVectors() {
    if (Taken)
        SetVector(OwnerSegment, OwnerOffset);
    else
        SetVector(OwnSegment(), Offset(DosBreakHandler));
    Taken = !Taken;
}
