#include "text/digits.h"

#include "base/messages.h"
#include "base/settings.h"
#include "platform/dos_services.h"

namespace {

[[noreturn]] void NegativeDigits(int32_t value) {
    Text<40> line;
    AppendDecimal(line, value);
    line.Append(" Out<0 ! **");
    ConMessage(line);
    Halt(1);
}

// One loop per base, so that the division is by a constant: the bases are
// only ever 10, 16 and 36, and this is the innermost loop of every output.
template <uint32_t B>
inline void FillDigits(char* work, uint8_t n, uint32_t v, uint8_t skip) {
    // The lowest `skip` digits fall off the end of the 15-character working
    // text; only a count above 15 has any.
    for (; skip > 0; --skip) v /= B;
    while (n > 0) {
        work[--n] = DigitChars[static_cast<uint8_t>(v % B)];
        v /= B;
    }
}

void FillDigitsAnyBase(char* work, uint8_t n, uint32_t v, uint8_t skip, uint32_t base) {
    for (; skip > 0; --skip) v /= base;
    while (n > 0) {
        work[--n] = DigitChars[static_cast<uint8_t>(v % base)];
        v /= base;
    }
}

}  // namespace

uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count) {
    if (value < 0) NegativeDigits(value);
    uint8_t n = count < DigitWorkLength ? count : DigitWorkLength;
    uint8_t skip = static_cast<uint8_t>(count - n);
    uint32_t v = static_cast<uint32_t>(value);
    char work[DigitWorkLength];
    // Build where the text goes when all of it fits, the common case.
    char* out = n <= room ? dst : work;
    switch (Settings.Base) {
    case 10: FillDigits<10>(out, n, v, skip); break;
    case 16: FillDigits<16>(out, n, v, skip); break;
    case 36: FillDigits<36>(out, n, v, skip); break;
    default: FillDigitsAnyBase(out, n, v, skip, Settings.Base); break;
    }
    if (out == dst) return n;
    for (uint8_t i = 0; i < room; ++i) dst[i] = work[i];
    return room;
}

DigitText NumToDigits(int32_t value, uint8_t count) {
    char work[DigitWorkLength];
    uint8_t n = PutDigits(work, DigitWorkLength, value, count);
    return DigitText(TextView(work, n));
}

DigitText TwoDigits(int32_t value) { return NumToDigits(value, 2); }
