// Finding the environment block of an ancestor process: follow the parent
// links `level` times, take the environment segment of the PSP reached, check
// in the memory arena that the block belongs to that PSP, give its size.
#pragma once

#include <cstdint>

// The number of parent links from the program's own PSP to an ancestor: 0 is
// the program itself. Made from the setting EnvLevel by AncestorLevelOf, once
// by each command that reaches an environment, so that every operation below
// takes a level that is known to be 0 to 32767.
struct AncestorLevel {
    uint16_t Links;  // [0, 32767]
};

// EnvLevel as an ancestor level.
// Stops: 201 (named `where`) for a negative level.
AncestorLevel AncestorLevelOf(int16_t envLevel, const char* where);

struct EnvBlock {
    uint16_t Segment;  // 0: the chain of parent links gave no PSP
    uint16_t Size;     // capacity in bytes; 0 when not found or not owned by the PSP
};

// Outcomes: {0, 0} no ancestor; {segment, 0} a block that another process
// owns; {segment, capacity} found.
// Under DOS 3.20 to 3.29, or when the PSP names no environment (segment 0),
// the block taken is the one that directly follows the PSP's own block.
// Stops: 215 for a carry while locating the block after the PSP's own, and
// for a block of 4096 paragraphs (64 KiB) or more.
EnvBlock FindEnvBlock(AncestorLevel level);
