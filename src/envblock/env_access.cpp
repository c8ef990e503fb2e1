// One pass over the block finds the entry, its end and the block's end
// together; a write moves the rest of the block down once and writes the new
// entry where the terminating zero byte stood. Offsets are 16-bit: a block is
// below 64 KiB (FindEnvBlock refuses larger ones), so offsets up to its size
// cannot carry.
#include "envblock/env_access.h"

#include "base/messages.h"
#include "base/run_error.h"
#include "base/settings.h"
#include "envblock/find_env_block.h"
#include "envblock/memory.h"

namespace {

constexpr uint16_t MaxEnvLevel = 32767;

struct ScanResult {
    bool Found = false;       // an entry begins with the search text
    uint16_t Start = 0;       // of the last such entry
    uint16_t Zero = 0;        // offset of its zero byte
    uint16_t ValueStart = 0;  // offset of its value
    uint16_t End = 0;         // just past the block's terminating zero byte
};

// False when no terminating empty entry lies within the size.
bool ScanBlock(uint16_t segment, uint16_t size, TextView search, ScanResult& r) {
    uint16_t j = 0;
    uint8_t c = 0xFF;  // before the first byte, "the byte before" counts as non-zero
    uint16_t i = 0;    // characters of the current entry compared so far
    bool agrees = true;
    bool matched = false;
    uint16_t entryStart = 0;
    uint16_t valueStart = 0;
    for (;;) {
        if (j == size) return false;
        uint8_t prev = c;
        c = PeekByte(segment, j);
        ++i;
        if (i > search.size || static_cast<uint8_t>(search[static_cast<uint8_t>(i - 1)]) != c) agrees = false;
        if (agrees && c == '=') {
            valueStart = static_cast<uint16_t>(j + 1);
            matched = true;
        }
        bool blockEnds = false;
        if (c == 0) {
            if (matched) {
                r.Found = true;
                r.Start = entryStart;
                r.Zero = j;
                r.ValueStart = valueStart;
            }
            entryStart = static_cast<uint16_t>(j + 1);
            agrees = true;
            matched = false;
            i = 0;
            // A zero byte directly after another ends the block. A zero byte at
            // offset 0 is an empty environment: it ends the block too, so that
            // a first entry is written at offset 0, where DOS looks for it.
            blockEnds = prev == 0 || j == 0;
        }
        ++j;  // j < size <= 65520
        if (blockEnds) {
            r.End = j;
            return true;
        }
    }
}

void CopyOut(uint16_t segment, uint16_t from, uint16_t to, Text<255>& value) {
    value.Clear();
    // A value longer than 255 characters keeps its first 255.
    for (uint16_t k = from; k < to && value.Size() < Text<255>::Capacity; ++k)
        value.Append(static_cast<char>(PeekByte(segment, k)));
}

}  // namespace

EnvStatus EnvAccess(uint16_t level, bool write, TextView name, Text<255>& value) {
    if (level > MaxEnvLevel) RunError(ErrRange, "EnvAccess");
    EnvBlock block = FindEnvBlock(static_cast<int16_t>(level));
    if (block.Segment == 0) return EnvNoSegment;
    if (block.Size == 0) {
        if (!write) value.Assign("$0");
        return EnvNotOwned;
    }
    Text<255> search;
    for (uint8_t k = 0; k < name.size; ++k) search.Append(Settings.EnvUpper ? UpperAscii(name[k]) : name[k]);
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
        // Forward copy: the destination lies below the source.
        uint16_t to = scan.Start;
        for (uint16_t from = static_cast<uint16_t>(scan.Zero + 1); from < scan.End; ++from, ++to)
            PokeByte(block.Segment, to, PeekByte(block.Segment, from));
    }
    if (!value.Empty()) {
        uint16_t at = static_cast<uint16_t>(scan.End - oldLen - 1);  // the terminating zero byte
        for (uint8_t k = 0; k < search.Size(); ++k) PokeByte(block.Segment, at++, static_cast<uint8_t>(search[k]));
        for (uint8_t k = 0; k < value.Size(); ++k) PokeByte(block.Segment, at++, static_cast<uint8_t>(value[k]));
        PokeByte(block.Segment, at++, 0);
        PokeByte(block.Segment, at, 0);
    }
    return EnvOk;
}

void GetEnvVar(TextView name, Text<255>& value) {
    value.Clear();
    if (Settings.EnvLevel < 0) RunError(ErrRange, "GetEnvVar");
    EnvStatus status = EnvAccess(static_cast<uint16_t>(Settings.EnvLevel), false, name, value);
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
