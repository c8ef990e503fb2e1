// Digit strings: a non-negative value written as exactly `count` digits of a
// base (10, 16 or 36), most significant first, filled with leading zeros;
// digits above the count are dropped without notice. There is no sign and no
// variable width: callers always say how many digits they want.
//
// The digits are built in a working text of 15 characters, so a count above 15
// keeps only the 15 highest-order of its digits. No caller asks for more than
// 10, the digits 2147483647 needs in base 10.
#pragma once

#include <cstdint>

#include "base/text.h"

// Character k stands for the digit value k.
inline constexpr TextView DigitChars{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
static_assert(DigitChars.size == 36 && DigitChars[10] == 'A' && DigitChars[35] == 'Z');

constexpr uint8_t DigitWorkLength = 15;
using DigitText = Text<DigitWorkLength>;

// A base, its square, and their reciprocals: (v * Magic) >> 35 is v / Base
// for every 32-bit v, (v * SquareMagic) >> 35 is v / Square for every v below
// 2^27; one multiplication in place of a division on both builds (a 32 by
// 32-bit product is one instruction of a 386, too). The magic numbers are
// 2^35 divided by the divisor, rounded up: the rounding error times the
// largest dividend stays below 2^35, which makes every quotient exact.
struct DigitBase {
    uint32_t Base;
    uint32_t Magic;
    uint32_t Square;
    uint32_t SquareMagic;

    constexpr uint32_t Quotient(uint32_t v) const {
        return static_cast<uint32_t>((static_cast<uint64_t>(v) * Magic) >> 35);
    }
    constexpr uint32_t SquareQuotient(uint32_t v) const {  // v below 2^27
        return static_cast<uint32_t>((static_cast<uint64_t>(v) * SquareMagic) >> 35);
    }
};

inline constexpr DigitBase Decimal{10, 0xCCCCCCCDu, 100, 343597384u};
inline constexpr DigitBase Hexadecimal{16, 0x80000000u, 256, 0x08000000u};
inline constexpr DigitBase Base36{36, 954437177u, 1296, 26512144u};
static_assert(Decimal.Quotient(0xFFFFFFFFu) == 0xFFFFFFFFu / 10 && Decimal.Quotient(99) == 9 &&
              Decimal.Quotient(100) == 10);
static_assert(Hexadecimal.Quotient(0xFFFFFFFFu) == 0x0FFFFFFFu && Hexadecimal.Quotient(0x10) == 1);
static_assert(Base36.Quotient(0xFFFFFFFFu) == 0xFFFFFFFFu / 36 && Base36.Quotient(35) == 0 &&
              Base36.Quotient(36) == 1 && Base36.Quotient(1295) == 35 && Base36.Quotient(1296) == 36);
// The rounding errors: 2 and 4 for the bases (below 2^35 / 2^32 = 8); 32, 0
// and 256 for the squares (at most 2^35 / 2^27 = 256).
static_assert(static_cast<uint64_t>(Decimal.Magic) * 10 - (1ull << 35) == 2 &&
              static_cast<uint64_t>(Base36.Magic) * 36 - (1ull << 35) == 4);
static_assert(static_cast<uint64_t>(Decimal.SquareMagic) * 100 - (1ull << 35) == 32 &&
              static_cast<uint64_t>(Hexadecimal.SquareMagic) * 256 == (1ull << 35) &&
              static_cast<uint64_t>(Base36.SquareMagic) * 1296 - (1ull << 35) == 256);
static_assert(Decimal.SquareQuotient((1u << 27) - 1) == ((1u << 27) - 1) / 100 &&
              Base36.SquareQuotient((1u << 27) - 1) == ((1u << 27) - 1) / 1296 &&
              Base36.SquareQuotient(1295) == 0 && Base36.SquareQuotient(1296) == 1 &&
              Decimal.SquareQuotient(9999) == 99);

// The base of the Base setting: 16 and 36 as they are, anything else 10 (the
// base commands store no other value).
constexpr const DigitBase& DigitBaseOf(uint16_t base) {
    return base == 16 ? Hexadecimal : base == 36 ? Base36 : Decimal;
}

// The digits of NumToDigits(value, count) written straight to dst, of which
// only the first `room` characters are kept; returns how many were written.
// Stops: a negative value writes " TEMPORAX: <value> Out<0 ! **" on the console
// and ends the program with exit code 1, even for a count of 0.
uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count, const DigitBase& base);

// The `count` lowest-order digits of value in the base.
// Stops: as PutDigits.
DigitText NumToDigits(int32_t value, uint8_t count, const DigitBase& base);

// NumToDigits(value, 2): two digits of the base, decimal only in base 10.
inline DigitText TwoDigits(int32_t value, const DigitBase& base) { return NumToDigits(value, 2, base); }
