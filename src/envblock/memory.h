// Bytes and words of other processes' memory, by segment and offset: the way
// the environment subsystem reads PSPs, arena headers and single bytes of
// blocks; whole runs of a block, and every write, go through the platform's
// run services (MemFindEntry, MemMoveDown, MemWriteText). Both builds go
// through the platform's memory operations (far memory on DOS, the emulated
// conventional memory on the host).
#pragma once

#include <cstdint>

uint8_t PeekByte(uint16_t segment, uint16_t offset);
// Little-endian: the low byte at offset, the high byte at offset + 1.
uint16_t PeekWord(uint16_t segment, uint16_t offset);
