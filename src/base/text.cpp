/*
 * Both functions write into the caller's buffer without a terminating NUL and return the length
 * the caller must keep.
 */
#include "base/text.h"

uint8_t AppendChars(char* buf, uint8_t len, uint8_t cap, const char* data, uint8_t size) {
    // Needs len <= cap, or the difference wraps to a huge room.
    unsigned room = static_cast<unsigned>(cap - len);
    unsigned n = size < room ? size : room;
    CopyChars(buf + len, data, n);
    return static_cast<uint8_t>(len + n);
}

uint8_t DecimalChars(int32_t v, char* out) {
    char reversed[10];
    uint8_t n = 0;
    // Work in unsigned so that -2147483648 has a magnitude.
    uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    // Tested at the end so that 0 still yields one digit.
    do {
        reversed[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    uint8_t k = 0;
    if (v < 0) out[k++] = '-';
    while (n > 0) out[k++] = reversed[--n];
    return k;
}
