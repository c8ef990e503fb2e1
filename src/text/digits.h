// Digit strings: a non-negative value written as exactly `count` digits of the
// current Base (10, 16 or 36), most significant first, filled with leading
// zeros; digits above the count are dropped without notice. There is no sign
// and no variable width: callers always say how many digits they want.
//
// The digits are built in a working text of 15 characters, so a count above 15
// keeps only the 15 highest-order of its digits. No caller asks for more than
// 10, the digits 2147483647 needs in base 10.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "base/text.h"

// Character k stands for the digit value k.
inline constexpr TextView DigitChars{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
static_assert(DigitChars.size == 36 && DigitChars[10] == 'A' && DigitChars[35] == 'Z');

constexpr uint8_t DigitWorkLength = 15;
using DigitText = Text<DigitWorkLength>;

// The `count` lowest-order digits of value in Base.
// Stops: a negative value writes " TEMPORAX: <value> Out<0 ! **" on the console
// and ends the program with exit code 1, even for a count of 0.
DigitText NumToDigits(int32_t value, uint8_t count);

// NumToDigits(value, 2): two digits of the current Base, decimal only in base 10.
DigitText TwoDigits(int32_t value);

// The digits NumToDigits(value, count) would return, written straight to dst,
// of which only the first `room` characters are kept; returns how many were
// written. For the output forms, which build their text in place.
// Stops: as NumToDigits. Inline below: it runs for every number of every
// output text.
inline uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count);
#if __STDC_HOSTED__
inline uint8_t PutDigitsIn(uint16_t base, char* dst, uint8_t room, int32_t value, uint8_t count);
#else
// In a .COM one copy of it, in digits.cpp, serves every number of every form.
uint8_t PutDigitsIn(uint16_t base, char* dst, uint8_t room, int32_t value, uint8_t count);
#endif

// --- Internals of PutDigits -----------------------------------------------------

namespace DigitsInternal {

// The negative-number line and exit code 1.
[[noreturn]] void NegativeDigits(int32_t value);

// The decimal pairs "00" to "99": characters 2k and 2k+1 are the digits of k.
struct DecimalPairTable {
    char Chars[200];
    constexpr DecimalPairTable() : Chars() {
        for (int k = 0; k < 100; ++k) {
            Chars[2 * k] = static_cast<char>('0' + k / 10);
            Chars[2 * k + 1] = static_cast<char>('0' + k % 10);
        }
    }
};
inline constexpr DecimalPairTable DecimalPairs{};
static_assert(DecimalPairs.Chars[0] == '0' && DecimalPairs.Chars[85] == '2' && DecimalPairs.Chars[199] == '9');

// One loop per base, so that the division is by a constant: the bases are
// only ever 10, 16 and 36, and this is the innermost loop of every output.
template <uint32_t B>
inline void FillDigits(char* work, uint8_t n, uint32_t v, uint8_t skip) {
    // The lowest `skip` digits fall off the end of the 15-character working
    // text; only a count above 15 has any.
    for (; skip > 0; --skip) v /= B;
    if constexpr (B == 10) {
        // Two digits a step from the pair table: half the divisions.
        for (; n >= 2; n = static_cast<uint8_t>(n - 2)) {
            const char* pair = DecimalPairs.Chars + 2 * (v % 100);
            v /= 100;
            work[n - 1] = pair[1];
            work[n - 2] = pair[0];
        }
        if (n == 1) work[0] = static_cast<char>('0' + v % 10);
        return;
    }
    while (n > 0) {
        work[--n] = DigitChars[static_cast<uint8_t>(v % B)];
        v /= B;
    }
}

void FillDigitsAnyBase(char* work, uint8_t n, uint32_t v, uint8_t skip, uint32_t base);

}  // namespace DigitsInternal

// PutDigits in a base the caller has read from Settings once.
inline uint8_t PutDigitsBody(uint16_t base, char* dst, uint8_t room, int32_t value, uint8_t count) {
    using namespace DigitsInternal;
    if (value < 0) NegativeDigits(value);
    uint8_t n = count < DigitWorkLength ? count : DigitWorkLength;
    uint8_t skip = static_cast<uint8_t>(count - n);
    uint32_t v = static_cast<uint32_t>(value);
    char work[DigitWorkLength];
    // Build where the text goes when all of it fits, the common case.
    char* out = n <= room ? dst : work;
#if __STDC_HOSTED__
    switch (base) {
    case 10: FillDigits<10>(out, n, v, skip); break;
    case 16: FillDigits<16>(out, n, v, skip); break;
    case 36: FillDigits<36>(out, n, v, skip); break;
    default: FillDigitsAnyBase(out, n, v, skip, base); break;
    }
#else
    // In the 64 KiB of a .COM one loop for every base is worth more than the
    // speed of dividing by a constant.
    FillDigitsAnyBase(out, n, v, skip, base);
#endif
    if (out == dst) return n;
    for (uint8_t i = 0; i < room; ++i) dst[i] = work[i];
    return room;
}

#if __STDC_HOSTED__
inline uint8_t PutDigitsIn(uint16_t base, char* dst, uint8_t room, int32_t value, uint8_t count) {
    return PutDigitsBody(base, dst, room, value, count);
}
#endif

inline uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count) {
    return PutDigitsIn(Settings.Base, dst, room, value, count);
}
