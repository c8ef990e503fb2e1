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

// The rare entry that passes the top of the memory, byte by byte.
[[gnu::noinline]] EntryRun ScanAcrossTop(const uint8_t* mem, uint16_t segment, uint16_t offset, uint16_t limit,
                                         TextView text) {
    auto at = [&](uint32_t k) { return mem[DosLayout::Linear(segment, static_cast<uint16_t>(offset + k))]; };
    uint32_t count = static_cast<uint32_t>(limit - offset);
    uint32_t length = 0;
    while (length < count && at(length) != 0) ++length;
    if (length == count) return EntryRun{limit, 0};
    uint8_t agree = 0;
    while (agree < text.size && agree < length && at(agree) == static_cast<uint8_t>(text[agree])) ++agree;
    return EntryRun{static_cast<uint16_t>(offset + length), agree};
}
}  // namespace

EntryRun MemScanEntry(uint16_t segment, uint16_t offset, uint16_t limit, TextView text) {
    if (offset >= limit) return EntryRun{limit, 0};
    const uint8_t* mem = EmulatedDosMemory();
    uint32_t linear = DosLayout::Linear(segment, offset);
    uint32_t count = static_cast<uint32_t>(limit - offset);
    if (count > DosMemoryBytes - linear) return ScanAcrossTop(mem, segment, offset, limit, text);
    const uint8_t* run = mem + linear;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(run, 0, count));
    if (zero == nullptr) return EntryRun{limit, 0};
    const uint8_t* end = zero - run < text.size ? zero : run + text.size;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data);
    const uint8_t* p = run;
    while (p < end && *p == *t) ++p, ++t;
    return EntryRun{static_cast<uint16_t>(offset + (zero - run)), static_cast<uint8_t>(p - run)};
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
