// The memory control block (MCB): the one-paragraph arena header that DOS puts
// directly before every block it allocates, at segment (block segment - 1).
// Words are 16-bit little-endian.
#pragma once

#include <cstdint>

constexpr uint16_t McbKind = 0;        // "M", or "Z" for the last block; not examined
constexpr uint16_t McbOwner = 1;       // segment of the owning PSP, 0 for a free block
constexpr uint16_t McbParagraphs = 3;  // size of the block in 16-byte paragraphs, header not counted

constexpr uint16_t BytesPerParagraph = 16;
