// One pass over the block finds the entry, its end and the block's end
// together; a write moves the rest of the block down once and writes the new
// entry where the terminating zero byte stood. Offsets are 16-bit: a block is
// below 64 KiB (FindEnvBlock refuses larger ones), so offsets up to its size
// cannot carry.
#include "envblock/env_access.h"

#include "base/settings.h"
#include "channels/messages.h"
#include "channels/run_error.h"
#include "envblock/find_env_block.h"
#include "envblock/memory.h"
#include "platform/dos_services.h"

namespace {

struct ScanResult {
    bool Found = false;       // an entry begins with the search text
    uint16_t Start = 0;       // of the last such entry
    uint16_t Zero = 0;        // offset of its zero byte
    uint16_t ValueStart = 0;  // offset of its value
    uint16_t End = 0;         // just past the block's terminating zero byte
};

// False when no terminating empty entry lies within the size.
//
// An entry matches when it agrees with the search text up to one of the
// search text's "=" characters, so at least up to the first; its value starts
// after the last "=" up to which they agree. The platform walks the entries
// that cannot match, a whole run at a time, and stops at each that agrees
// that far, or at the empty entry (a zero byte directly after another, or at
// offset 0) that ends the block: so a first entry of an empty environment is
// written at offset 0, where DOS looks for it.
bool ScanBlock(uint16_t segment, uint16_t size, TextView search, ScanResult& r) {
    // A search text cut to 255 characters may have lost its "=": then mustAgree
    // passes its size, and no entry matches.
    uint8_t firstEquals = 0;
    while (firstEquals < search.size && search[firstEquals] != '=') ++firstEquals;
    uint16_t mustAgree = static_cast<uint16_t>(firstEquals + 1);  // [1, 256]
    uint16_t start = 0;
    for (;;) {
        EntryRun entry = MemFindEntry(segment, start, size, search, mustAgree);
        if (entry.Zero == size) return false;
        if (entry.Zero == entry.Start) {
            r.End = static_cast<uint16_t>(entry.Zero + 1);  // Zero < size <= 65520
            return true;
        }
        uint8_t lastEquals = static_cast<uint8_t>(entry.Agree - 1);
        while (search[lastEquals] != '=') --lastEquals;
        r.Found = true;
        r.Start = entry.Start;
        r.Zero = entry.Zero;
        r.ValueStart = static_cast<uint16_t>(entry.Start + lastEquals + 1);
        start = static_cast<uint16_t>(entry.Zero + 1);
    }
}

void CopyOut(uint16_t segment, uint16_t from, uint16_t to, Text<255>& value) {
    value.Clear();
    // A value longer than 255 characters keeps its first 255.
    for (uint16_t k = from; k < to && value.Size() < Text<255>::Capacity; ++k)
        value.Append(static_cast<char>(PeekByte(segment, k)));
}

}  // namespace

EnvStatus EnvAccess(AncestorLevel level, bool write, TextView name, Text<255>& value, bool envUpper) {
    EnvBlock block = FindEnvBlock(level);
    if (block.Segment == 0) return EnvNoSegment;
    if (block.Size == 0) {
        if (!write) value.Assign("$0");
        return EnvNotOwned;
    }
    Text<255> search;
    for (uint8_t k = 0; k < name.size; ++k) search.Append(envUpper ? UpperAscii(name[k]) : name[k]);
    search.Append('=');

    ScanResult scan;
    if (!ScanBlock(block.Segment, block.Size, search, scan)) return EnvNoEnd;

    if (!write) {
        if (scan.Found)
            CopyOut(block.Segment, scan.ValueStart, scan.Zero, value);
        else
            value.Clear();
        return EnvOk;
    }

    uint16_t oldLen = scan.Found ? static_cast<uint16_t>(scan.Zero - scan.Start + 1) : 0;
    if (!value.Empty()) {
        // One byte more than the new contents occupy. Counted in 32 bits: near
        // a 64 KiB block the sum may pass 65535, and such an entry does not fit.
        uint32_t need = static_cast<uint32_t>(scan.End - oldLen) + search.Size() + value.Size() + 2;
        if (need > block.Size) return EnvFull;
    }
    if (scan.Found) {
        // The rest of the block, its terminating zero byte included, moves
        // down to where the found entry began.
        uint16_t from = static_cast<uint16_t>(scan.Zero + 1);
        MemMoveDown(block.Segment, scan.Start, from, static_cast<uint16_t>(scan.End - from));
    }
    if (!value.Empty()) {
        uint16_t at = static_cast<uint16_t>(scan.End - oldLen - 1);  // the terminating zero byte
        MemWriteText(block.Segment, at, search);
        at = static_cast<uint16_t>(at + search.Size());
        MemWriteText(block.Segment, at, value);
        at = static_cast<uint16_t>(at + value.Size());
        // The new entry's zero byte and the block's.
        MemWriteText(block.Segment, at, TextView("\0\0", 2));
    }
    return EnvOk;
}

void GetEnvVar(TextView name, Text<255>& value) {
    value.Clear();
    AncestorLevel level = AncestorLevelOf(Settings.EnvLevel, "GetEnvVar");
    EnvStatus status = EnvAccess(level, false, name, value, Settings.EnvUpper);
    if (status != EnvOk) ReportEnvStatus(status, name, value);
}

void AppendEnvStatus(Text<255>& text, EnvStatus status) {
    text.Append("Environ Status = ");
    AppendDecimal(text, status);
}

void ReportEnvStatus(EnvStatus status, TextView name, TextView value) {
    Text<255> line;
    AppendEnvStatus(line, status);
    line.Append(status == EnvOk ? " OK=TRUE " : " OK=FALSE ");
    line.Append(name);
    line.Append('=');
    line.Append(value);
    ConMessage(line);
}
