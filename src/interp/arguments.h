// The readers of command arguments that all commands share.
#pragma once

#include <cstdint>

#include "base/text.h"

// A signed 32-bit number: decimal, or "$" and hexadecimal digits, after
// optional spaces and a sign; "#+NAME" and "#-NAME" take it from the variable
// NAME at EnvLevel. An empty text is 0.
// Stops: " Bad number" and exit code 2 when the text is not such a number;
// 215 when the "#-" form negates -2147483648.
int32_t NumArg(TextView arg);

// A separator of 0 or 1 character: empty argument, a space; a leading digit,
// none; otherwise the first character.
void SepArg(TextView arg, Text<1>& sep);

constexpr uint8_t MaxNumberText = 32;

// " TEMPORAX: "WORD" Name too long" on the console, then exit code 7: a name
// cut short would select another file or variable, so it is never used.
[[noreturn]] void NameTooLong(TextView word);
