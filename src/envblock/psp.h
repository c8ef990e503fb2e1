// The program segment prefix (PSP): the 256 bytes DOS puts at offset 0 of every
// process's segment. Only the fields this program follows are named; words are
// 16-bit little-endian.
#pragma once

#include <cstdint>

// Segment of the parent's PSP. The top-level command interpreter names itself
// here, so following the link from it stays at it.
constexpr uint16_t PspParent = 0x16;
// Segment of the process's environment block, or 0 for none.
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspTailLength = 0x80;  // the command tail's length byte
constexpr uint16_t PspTail = 0x81;        // the command tail, at most 127 bytes
