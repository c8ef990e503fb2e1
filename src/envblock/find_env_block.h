// Finding the environment block of an ancestor process: follow the parent
// links `level` times, take the environment segment of the PSP reached, check
// in the memory arena that the block belongs to that PSP, give its size.
#pragma once

#include <cstdint>

struct EnvBlock {
    uint16_t Segment;  // 0: the chain of parent links gave no PSP
    uint16_t Size;     // capacity in bytes; 0 when not found or not owned by the PSP
};

// Outcomes: {0, 0} no ancestor; {segment, 0} a block that another process
// owns; {segment, capacity} found.
// Under DOS 3.20 to 3.29, or when the PSP names no environment (segment 0),
// the block taken is the one that directly follows the PSP's own block.
// Stops: 201 for a negative level; 215 for a carry while locating the block
// after the PSP's own, and for a block of 4096 paragraphs (64 KiB) or more.
EnvBlock FindEnvBlock(int16_t level);
