// Runs of bytes in the emulated DOS memory: a pointer and a length into the
// array, handed to the C library. Real-mode addresses wrap at 1 MiB, so a run
// that reaches past the top of the memory goes on at its bottom, as each byte
// of MemReadByte does: such a run is written in two pieces, or worked byte by
// byte.
#include <cstdint>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/dos_layout.h"
#include "platform/emulated/dosmem.h"

namespace {

// The bytes of the run that lie below the top of the memory, from its start.
uint32_t BelowTop(uint32_t linear, uint32_t count) {
    return count < DosMemoryBytes - linear ? count : DosMemoryBytes - linear;
}

// How many of the first `most` bytes of a and b are equal.
uint32_t Agreement(const uint8_t* a, const uint8_t* b, uint32_t most) {
    uint32_t k = 0;
    while (k < most && a[k] == b[k]) ++k;
    return k;
}

// The rare walk through a segment that passes the top of the memory, byte by
// byte.
[[gnu::noinline]] EntryRun WalkAcrossTop(const uint8_t* mem, uint16_t segment, uint16_t offset, uint16_t limit,
                                         TextView text, uint16_t need) {
    auto at = [&](uint16_t k) { return mem[DosLayout::Linear(segment, k)]; };
    for (;;) {
        if (offset >= limit) return EntryRun{offset, limit, 0};
        uint16_t zero = offset;
        while (zero < limit && at(zero) != 0) ++zero;
        if (zero == limit) return EntryRun{offset, limit, 0};
        uint8_t agree = 0;
        while (agree < text.size && offset + agree < zero &&
               at(static_cast<uint16_t>(offset + agree)) == static_cast<uint8_t>(text[agree]))
            ++agree;
        if (zero == offset || agree >= need) return EntryRun{offset, zero, agree};
        offset = static_cast<uint16_t>(zero + 1);
    }
}

}  // namespace

EntryRun MemFindEntry(uint16_t segment, uint16_t offset, uint16_t limit, TextView text, uint16_t need) {
    const uint8_t* mem = EmulatedDosMemory();
    uint32_t origin = DosLayout::Linear(segment, 0);
    if (origin + limit > DosMemoryBytes) return WalkAcrossTop(mem, segment, offset, limit, text, need);
    // The segment's bytes up to limit lie in one piece.
    const uint8_t* base = mem + origin;
    const uint8_t* p = base + offset;
    const uint8_t* end = base + limit;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data);
    for (;;) {
        if (p >= end) return EntryRun{static_cast<uint16_t>(p - base), limit, 0};
        const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (zero == nullptr) return EntryRun{static_cast<uint16_t>(p - base), limit, 0};
        uint32_t length = static_cast<uint32_t>(zero - p);
        uint32_t agree = Agreement(p, t, length < text.size ? length : text.size);
        if (length == 0 || agree >= need)
            return EntryRun{static_cast<uint16_t>(p - base), static_cast<uint16_t>(zero - base), static_cast<uint8_t>(agree)};
        p = zero + 1;
    }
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
