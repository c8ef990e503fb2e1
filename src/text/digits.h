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

#include "base/text.h"

// Character k stands for the digit value k.
constexpr TextView DigitChars{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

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
// Stops: as NumToDigits.
uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count);
