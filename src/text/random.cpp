/*
 * Each draw steps one shared seed, taken from the clock at the first draw unless already set.
 */
#include "text/random.h"

#include "moment/fixed_clock.h"
#include "platform/dos_services.h"

uint32_t RandomSeed = 0;
// A separate flag, because 0 is itself a valid seed.
bool RandomSeeded = false;

void SetRandomSeed(uint32_t seed) {
    RandomSeed = seed;
    RandomSeeded = true;
}

void SeedFromClock() { SetRandomSeed(ClockSeedOf(ClockTime())); }

uint16_t RandomBelow(uint16_t n) {
    if (!RandomSeeded) SeedFromClock();
    RandomSeed = RandomSeed * RandomMultiplier + 1u;
    // (seed * n) >> 32 without a 64-bit product: split the seed in halves.
    uint32_t hi = (RandomSeed >> 16) * n;              // < 2^32
    uint32_t lo = ((RandomSeed & 0xFFFFu) * n) >> 16;  // < 2^16
    // At most FFFE0001h + FFFEh = FFFEFFFFh, so the sum cannot wrap.
    return static_cast<uint16_t>((hi + lo) >> 16);
}
