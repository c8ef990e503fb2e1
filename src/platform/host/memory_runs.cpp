// Runs of bytes in the emulated DOS memory: a pointer and a length into the
// array, handed to the C library. Real-mode addresses wrap at 1 MiB, so a run
// that reaches past the top of the memory goes on at its bottom, as each byte
// of MemReadByte does: such a run is worked in two pieces.
#include <cstring>

#include "platform/dos_services.h"
#include "platform/host/dos_layout.h"
#include "platform/host/dosmem.h"

namespace {

// The bytes of the run that lie below the top of the memory, from its start.
uint32_t BelowTop(uint32_t linear, uint32_t count) {
    return count < DosMemoryBytes - linear ? count : DosMemoryBytes - linear;
}

}  // namespace

uint16_t MemFindZero(uint16_t segment, uint16_t from, uint16_t limit) {
    if (from >= limit) return limit;
    const uint8_t* mem = EmulatedDosMemory();
    uint32_t linear = DosLayout::Linear(segment, from);
    uint32_t count = static_cast<uint32_t>(limit - from);
    uint32_t first = BelowTop(linear, count);
    const void* hit = std::memchr(mem + linear, 0, first);
    if (hit != nullptr) return static_cast<uint16_t>(from + (static_cast<const uint8_t*>(hit) - (mem + linear)));
    hit = std::memchr(mem, 0, count - first);
    if (hit != nullptr) return static_cast<uint16_t>(from + first + (static_cast<const uint8_t*>(hit) - mem));
    return limit;
}

void MemMoveDown(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
    uint8_t* mem = EmulatedDosMemory();
    uint32_t source = DosLayout::Linear(segment, from);
    uint32_t target = DosLayout::Linear(segment, to);
    if (BelowTop(source, count) == count && BelowTop(target, count) == count) {
        std::memmove(mem + target, mem + source, count);
        return;
    }
    // Across the top of the memory: byte by byte, lowest first, as the
    // contract says.
    for (uint16_t k = 0; k < count; ++k)
        mem[DosLayout::Linear(segment, static_cast<uint16_t>(to + k))] =
            mem[DosLayout::Linear(segment, static_cast<uint16_t>(from + k))];
}

void MemWriteText(uint16_t segment, uint16_t offset, TextView bytes) {
    if (bytes.Empty()) return;
    uint8_t* mem = EmulatedDosMemory();
    uint32_t linear = DosLayout::Linear(segment, offset);
    uint32_t first = BelowTop(linear, bytes.size);
    std::memcpy(mem + linear, bytes.data, first);
    std::memcpy(mem, bytes.data + first, bytes.size - first);
}
