// The one sscanf of the program, for the C library's own time-zone code.
//
// localtime_r and mktime read TZ, and the rule at the end of a zone file,
// with sscanf, and nothing else in the program scans. In the static link that
// one call took the library's whole scanf: its floating-point readers (four of
// them, with 128-bit arithmetic), wide characters and digit grouping, 118 kB
// of the program's 880 kB of code. Hardly any of it runs, but its pages lie
// between the pages that do, and the kernel maps each touched page's cached
// neighbours with it: a run's peak resident size was 1.30 times a C program's
// that only prints a line, and is 1.11 times with this file.
//
// glibc's time-zone code asks for unsigned shorts, literal characters and
// the count read so far ("%hu%n:%hu%n:%hu%n", "M%hu.%hu.%hu%n"). This scanf
// does those as the C standard says, and also plain %u, %d and %hd and white
// space; any other directive is a matching failure, as a malformed format
// would be. The dynamically linked twin keeps the library's own sscanf, inside
// the library. The tests hold this one to the library's vsscanf, the static
// program's local time to the C library's in time zones of every form, and
// every format in the library's members that call sscanf to what is here.
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace {

bool Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A number as strtoul or strtol reads it in base 10: an optional sign, then
// at least one digit; a magnitude beyond the type's range is its limit. False
// (nothing read) when no digit follows.
bool ReadNumber(const char*& s, bool is_signed, unsigned long& out) {
    const char* p = s;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    unsigned long value = 0;
    bool over = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (ULONG_MAX - digit) / 10) over = true;
        else value = value * 10 + digit;
    }
    if (is_signed) {
        unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
        if (over || value > limit) value = limit;
    } else if (over) {
        value = ULONG_MAX;
        negative = false;
    }
    out = negative ? 0UL - value : value;
    s = p;
    return true;
}

}  // namespace

// The static link resolves the library's calls here; the name is the one
// that <stdio.h> gives sscanf for C99 and later.
extern "C" int __isoc99_sscanf(const char* input, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* s = input;
    int assigned = 0;
    // Whether the end of the input stopped the scan before anything was
    // converted: then the answer is EOF, not 0.
    bool at_end = false;
    for (const char* f = format; *f != '\0'; ++f) {
        if (Space(*f)) {
            while (Space(*s)) ++s;
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                ++f;
                while (Space(*s)) ++s;
            }
            if (*s == '\0') at_end = true;
            if (*s != *f) break;
            ++s;
            continue;
        }
        ++f;
        bool is_short = *f == 'h';
        if (is_short) ++f;
        if (*f == 'n') {
            int count = static_cast<int>(s - input);
            if (is_short) *va_arg(args, short*) = static_cast<short>(count);
            else *va_arg(args, int*) = count;
            continue;
        }
        if (*f != 'u' && *f != 'd') break;
        while (Space(*s)) ++s;
        if (*s == '\0') {
            at_end = true;
            break;
        }
        unsigned long value = 0;
        if (!ReadNumber(s, *f == 'd', value)) break;
        if (*f == 'u' && is_short) *va_arg(args, unsigned short*) = static_cast<unsigned short>(value);
        else if (*f == 'u') *va_arg(args, unsigned*) = static_cast<unsigned>(value);
        else if (is_short) *va_arg(args, short*) = static_cast<short>(static_cast<long>(value));
        else *va_arg(args, int*) = static_cast<int>(static_cast<long>(value));
        ++assigned;
    }
    va_end(args);
    return assigned == 0 && at_end ? EOF : assigned;
}
