#include "interp/arguments.h"

#include "base/checked.h"
#include "channels/messages.h"
#include "envblock/env_access.h"
#include "platform/dos_services.h"

namespace {

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    char u = UpperAscii(c);
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// False when the text is not a number in the signed 32-bit range.
bool ParseNumber(TextView t, int32_t& out) {
    uint8_t i = 0;
    while (i < t.size && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    bool hex = i < t.size && t[i] == '$';
    if (hex) ++i;
    // Spaces, a sign or "$" with no digit after them are refused, not read as 0.
    if (i == t.size) return false;
    uint32_t base = hex ? 16 : 10;
    // The magnitude may reach 2^31 (for -2147483648); anything above is refused.
    constexpr uint32_t Limit = 0x80000000u;
    uint32_t magnitude = 0;
    for (; i < t.size; ++i) {
        int d = DigitValue(t[i], hex);
        if (d < 0) return false;
        // Tested before multiplying, so the magnitude cannot wrap: in decimal, d = 8 allows up to
        // 214748364 and d = 9 only 214748363, so 2147483648 passes and 2147483649 fails.
        if (magnitude > (Limit - static_cast<uint32_t>(d)) / base) return false;
        magnitude = magnitude * base + static_cast<uint32_t>(d);
    }
    if (!negative && magnitude == Limit) return false;
    out = negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
    return true;
}

[[noreturn]] void BadNumber(TextView shown) {
    ConQuoted("", shown, " Bad number");
    Halt(ExitCode::BadNumber);
}

}  // namespace

void NameTooLong(TextView word) {
    ConQuoted("", word, " Name too long");
    Halt(ExitCode::NameTooLong);
}

int32_t NumArg(TextView arg) {
    TextView t = arg.First(MaxNumberText);
    if (t.Empty()) return 0;
    bool negate = false;
    Text<255> value;
    if (t[0] == '#') {
        // The variable's name must not be cut with the number's text.
        if (arg.size > MaxNumberText) NameTooLong(arg);
        negate = t.size > 1 && t[1] == '-';
        // An absent variable gives 0 through the empty test below; another process's block gives
        // "$0", which parses as hexadecimal zero.
        GetEnvVar(t.Sub(2), value);
        t = value.View().First(MaxNumberText);
        if (t.Empty()) return 0;
    }
    int32_t n;
    if (!ParseNumber(t, n)) BadNumber(t);
    if (negate) n = CheckedSub(0, n, "NumArg");
    return n;
}

void SepArg(TextView arg, Text<1>& sep) {
    // Cleared first because a leading digit appends nothing.
    sep.Clear();
    if (arg.Empty())
        sep.Append(' ');
    else if (!(arg[0] >= '0' && arg[0] <= '9'))
        sep.Append(arg[0]);
}
