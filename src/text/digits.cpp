#include "text/digits.h"

#include "base/messages.h"
#include "platform/dos_services.h"

void DigitsInternal::NegativeDigits(int32_t value) {
    Text<40> line;
    AppendDecimal(line, value);
    line.Append(" Out<0 ! **");
    ConMessage(line);
    Halt(1);
}

void DigitsInternal::FillDigitsAnyBase(char* work, uint8_t n, uint32_t v, uint8_t skip, uint32_t base) {
    for (; skip > 0; --skip) v /= base;
    while (n > 0) {
        work[--n] = DigitChars[static_cast<uint8_t>(v % base)];
        v /= base;
    }
}

DigitText NumToDigits(int32_t value, uint8_t count) {
    char work[DigitWorkLength];
    uint8_t n = PutDigits(work, DigitWorkLength, value, count);
    return DigitText(TextView(work, n));
}

DigitText TwoDigits(int32_t value) { return NumToDigits(value, 2); }

#if !__STDC_HOSTED__
uint8_t PutDigitsIn(uint16_t base, char* dst, uint8_t room, int32_t value, uint8_t count) {
    return PutDigitsBody(base, dst, room, value, count);
}
#endif
