// The Ctrl-C / Ctrl-Break vector (int 23h) and the critical-error vector
// (int 24h): taken at start, handed back to their owners around a child's run
// (SwapVectors), so that the child breaks and prompts as it would alone, and
// taken again after it.
#include "platform/dos/vectors.h"

#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

extern "C" char DosBreakHandler[];
extern "C" char DosCriticalHandler[];

namespace {

constexpr uint8_t VectorCount = 2;
constexpr uint8_t Vectors[VectorCount] = {0x23, 0x24};

uint16_t OwnerSegment[VectorCount];
uint16_t OwnerOffset[VectorCount];
// The vectors taken: DOS 2 knows no Fail answer, so there the critical
// error keeps its owner's handler (and its prompt).
uint8_t TakenCount = 0;
bool Taken = false;

uint16_t HandlerOffset(uint8_t i) { return Offset(i == 0 ? DosBreakHandler : DosCriticalHandler); }

void SetVector(uint8_t vector, uint16_t segment, uint16_t offset) {
    // int 21h 25h takes the handler in DS:DX; DS is put back at once.
    asm volatile("pushw %%ds\n\t"
                 "movw %w0, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "r"(segment), "d"(offset), "a"(static_cast<uint16_t>(0x2500 | vector))
                 : "memory");
}

}  // namespace

void TakeVectors() {
    TakenCount = GetDosVersion().Major >= 3 ? VectorCount : 1;
    for (uint8_t i = 0; i < TakenCount; ++i) {
        uint16_t segment, offset;
        // int 21h 35h answers in ES:BX; ES is the program's again at once.
        asm volatile("pushw %%es\n\t"
                     "int $0x21\n\t"
                     "movw %%es, %0\n\t"
                     "popw %%es"
                     : "=r"(segment), "=b"(offset)
                     : "a"(static_cast<uint16_t>(0x3500 | Vectors[i]))
                     : "memory");
        OwnerSegment[i] = segment;
        OwnerOffset[i] = offset;
    }
    SwapVectors();
}

void SwapVectors() {
    Taken = !Taken;
    for (uint8_t i = 0; i < TakenCount; ++i) {
        if (Taken)
            SetVector(Vectors[i], OwnSegment(), HandlerOffset(i));
        else
            SetVector(Vectors[i], OwnerSegment[i], OwnerOffset[i]);
    }
}
