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

// The most digits a number is written with: of a longer count, the lowest
// digits fall off.
constexpr uint8_t DigitWorkLength = 15;

// A base, its reciprocal and the width of the numeric forms in it: (v * Magic)
// >> 35 is v / Base for every 32-bit v, one multiplication in place of a
// division on both builds (a 32 by 32-bit product is one instruction of a 386,
// too). Magic is 2^35 divided by the base, rounded up: the rounding error
// times the largest dividend stays below 2^35, which makes every quotient
// exact. Width is the count of digits 2147483647 needs in the base.
struct DigitBase {
    uint32_t Base;
    uint32_t Magic;
    uint8_t Width;

    constexpr uint32_t Quotient(uint32_t v) const {
        return static_cast<uint32_t>((static_cast<uint64_t>(v) * Magic) >> 35);
    }
};

inline constexpr DigitBase Decimal{10, 0xCCCCCCCDu, 10};
inline constexpr DigitBase Hexadecimal{16, 0x80000000u, 8};
inline constexpr DigitBase Base36{36, 954437177u, 6};
static_assert(Decimal.Quotient(0xFFFFFFFFu) == 0xFFFFFFFFu / 10 && Decimal.Quotient(99) == 9 &&
              Decimal.Quotient(100) == 10);
static_assert(Hexadecimal.Quotient(0xFFFFFFFFu) == 0x0FFFFFFFu && Hexadecimal.Quotient(0x10) == 1);
static_assert(Base36.Quotient(0xFFFFFFFFu) == 0xFFFFFFFFu / 36 && Base36.Quotient(35) == 0 &&
              Base36.Quotient(36) == 1 && Base36.Quotient(1295) == 35 && Base36.Quotient(1296) == 36);
// The rounding errors, 2 and 4, are below 2^35 / 2^32 = 8.
static_assert(static_cast<uint64_t>(Decimal.Magic) * 10 - (1ull << 35) == 2 &&
              static_cast<uint64_t>(Base36.Magic) * 36 - (1ull << 35) == 4);
// The widths are the digits of 2147483647 in each base.
constexpr uint8_t DigitCount(uint32_t v, uint32_t base) { return v < base ? 1 : 1 + DigitCount(v / base, base); }
static_assert(DigitCount(2147483647u, 10) == Decimal.Width && DigitCount(2147483647u, 16) == Hexadecimal.Width &&
              DigitCount(2147483647u, 36) == Base36.Width);

// The decimal pairs "00" to "99": characters 2k and 2k + 1 are the digits of
// k. Most numbers of a text are two decimal digits, taken from here whole.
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

// The base of the Base setting: 16 and 36 as they are, anything else 10 (the
// base commands store no other value).
constexpr const DigitBase& DigitBaseOf(uint16_t base) {
    return base == 16 ? Hexadecimal : base == 36 ? Base36 : Decimal;
}

// The `count` lowest-order digits of value in the base, written straight to
// dst, of which only the first `room` characters are kept; returns how many
// were written. Above DigitWorkLength digits the lowest ones fall off.
// Stops: a negative value writes " TEMPORAX: <value> Out<0 ! **" on the console
// and ends the program with exit code 1, even for a count of 0.
uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count, const DigitBase& base);
