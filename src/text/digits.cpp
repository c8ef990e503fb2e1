#include "text/digits.h"

#include "channels/messages.h"
#include "platform/dos_services.h"

namespace {

// The negative-number line and exit code 1.
[[noreturn]] void NegativeDigits(int32_t value) {
    Text<40> line;
    AppendDecimal(line, value);
    line.Append(" Out<0 ! **");
    ConMessage(line);
    Halt(ExitCode::NegativeNumber);
}

}  // namespace

uint8_t PutDigits(char* dst, uint8_t room, int32_t value, uint8_t count, const DigitBase& base) {
    if (value < 0) NegativeDigits(value);
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t n = count;
    // The lowest digits of a count above 15 fall off the end of the working text.
    for (; n > DigitWorkLength; --n) v = base.Quotient(v);
    char work[DigitWorkLength];
    // Built where the text goes when all of it fits, the common case.
    char* out = n <= room ? dst : work;
    for (uint8_t i = n; i > 0; --i) {
        uint32_t q = base.Quotient(v);
        out[i - 1] = DigitChars[static_cast<uint8_t>(v - q * base.Base)];
        v = q;
    }
    if (out == dst) return n;
    for (uint8_t i = 0; i < room; ++i) dst[i] = work[i];
    return room;
}
