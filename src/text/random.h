// The random generator: a 32-bit linear congruential generator,
// seed := seed * 134775813 + 1 (mod 2^32). A draw below n is the top 16 bits of
// the 48-bit product of the new seed and n, so a given seed always yields the
// same texts: from 87654321h, RandomBelow(10000) gives 9868, 8884, 670.
#pragma once

#include <cstdint>

extern uint32_t RandomSeed;

constexpr uint32_t RandomMultiplier = 134775813u;
constexpr uint32_t ReadingSeed = 0x87654321u;

// In 0..n-1 (0 when n is 0); advances RandomSeed.
uint16_t RandomBelow(uint16_t n);

// RandomSeed := (second * 256 + hundredths) * 65536 + (hour * 256 + minute).
void SeedFromClock();
