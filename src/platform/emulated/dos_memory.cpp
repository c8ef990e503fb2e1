// The emulated DOS memory of the host: a 1 MiB byte array holding a real arena
// of memory control blocks with two processes, laid out as DOS lays them out
// (see dos_layout.h), so that FindEnvBlock and EnvAccess run on it unchanged.
// session_life.cpp builds it at its first use.
#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/machine.h"

// On pages of its own: a run touches only the pages of the blocks it lays out.
alignas(4096) uint8_t MachineMemory[DosMemoryBytes];
TwoProcesses MachineProcs{};
DosVersion MachineVersion{5, 0};

uint32_t CapacityOf(uint16_t block) { return static_cast<uint32_t>(DosLayout(MachineMemory).Paragraphs(block)) * 16; }

void ReadEntries(uint16_t segment, uint32_t capacity, EntryList& out) {
    out.Clear();
    uint32_t origin = DosLayout::Linear(segment, 0);
    uint32_t start = 0;
    // Byte by byte, wrapping at the 1 MiB end as addresses do: only the rare
    // block that EntriesInPlace cannot show comes here.
    auto byte = [&](uint32_t k) { return static_cast<char>(MachineMemory[(origin + k) & (DosMemoryBytes - 1)]); };
    alignas(4096) static char entry[MaxSessionCapacity];
    for (uint32_t k = 0; k < capacity; ++k) {
        if (byte(k) != 0) continue;
        if (k == start) return;
        for (uint32_t j = start; j < k; ++j) entry[j - start] = byte(j);
        out.Add(entry, k - start);
        start = k + 1;
    }
    if (start < capacity) {
        for (uint32_t j = start; j < capacity; ++j) entry[j - start] = byte(j);
        out.Add(entry, capacity - start);
    }
}

bool EntriesInPlace(uint16_t segment, uint32_t capacity, EntryView& out) {
    uint32_t origin = DosLayout::Linear(segment, 0);
    if (origin + capacity > DosMemoryBytes) return false;
    const char* at = reinterpret_cast<const char*>(MachineMemory) + origin;
    const char* end = at + capacity;
    out = EntryView{at, 0, 0};
    for (const char* e = at; e < end;) {
        const void* zero = std::memchr(e, '\0', static_cast<size_t>(end - e));
        if (zero == nullptr) return false;  // the last entry runs to the block's end
        if (zero == e) break;
        ++out.Count;
        e = static_cast<const char*>(zero) + 1;
        out.Size = static_cast<uint32_t>(e - at);
    }
    return true;
}

uint8_t MemReadByte(uint16_t segment, uint16_t offset) {
    EnsureBuilt();
    return MachineMemory[DosLayout::Linear(segment, offset)];
}

void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
    EnsureBuilt();
    MachineMemory[DosLayout::Linear(segment, offset)] = value;
}

uint8_t* EmulatedDosMemory() {
    EnsureBuilt();
    return MachineMemory;
}

uint16_t OwnPsp() {
    EnsureBuilt();
    return MachineProcs.OwnPsp;
}

DosVersion GetDosVersion() {
    EnsureBuilt();
    return MachineVersion;
}
