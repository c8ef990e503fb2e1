// The random generator: a 32-bit linear congruential generator,
// seed := seed * 134775813 + 1 (mod 2^32). A draw below n is the top 16 bits of
// the 48-bit product of the new seed and n, so a given seed always yields the
// same texts: from 87654321h, RandomBelow(10000) gives 9868, 8884, 670.
//
// The seed comes from the time of day at the first draw of a run, unless a
// text read under FormRandom has set it before: a run that draws no random
// digits never reads the clock for it.
#pragma once

#include <cstdint>

// The seed, and whether it has been set in this run; one instance for the run.
extern uint32_t RandomSeed;
extern bool RandomSeeded;

constexpr uint32_t RandomMultiplier = 134775813u;
constexpr uint32_t ReadingSeed = 0x87654321u;

// In 0..n-1 (0 when n is 0); advances RandomSeed, seeding it from the clock first
// if nothing has set it yet.
uint16_t RandomBelow(uint16_t n);

// Sets the seed: later draws go on from it.
void SetRandomSeed(uint32_t seed);

// RandomSeed := (second * 256 + hundredths) * 65536 + (hour * 256 + minute).
void SeedFromClock();
