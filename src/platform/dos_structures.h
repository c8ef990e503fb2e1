// DOS's own structure layouts, as named offsets read through the memory
// operations of the platform interface: the one header that the core (the
// environment subsystem) and both platforms include, so that the platform
// layer depends on nothing above it. Only the fields this program follows are
// named; words are 16-bit little-endian.
#pragma once

#include <cstdint>

// --- The program segment prefix (PSP) ------------------------------------------
// The 256 bytes DOS puts at offset 0 of every process's segment.

// Segment of the parent's PSP. The top-level command interpreter names itself
// here, so following the link from it stays at it.
constexpr uint16_t PspParent = 0x16;
// Segment of the process's environment block, or 0 for none.
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspTailLength = 0x80;  // the command tail's length byte
constexpr uint16_t PspTail = 0x81;        // the command tail, at most 127 bytes

// --- The memory control block (MCB) --------------------------------------------
// The one-paragraph arena header that DOS puts directly before every block it
// allocates, at segment (block segment - 1).

constexpr uint16_t McbKind = 0;        // "M", or "Z" for the last block; not examined
constexpr uint16_t McbOwner = 1;       // segment of the owning PSP, 0 for a free block
constexpr uint16_t McbParagraphs = 3;  // size of the block in 16-byte paragraphs, header not counted

constexpr uint16_t BytesPerParagraph = 16;
