#include "envblock/memory.h"

#include "platform/dos_services.h"

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return MemReadByte(segment, offset); }

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    uint16_t low = MemReadByte(segment, offset);
    // The high byte wraps within the segment, as a real-mode word access does.
    uint16_t high = MemReadByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

