// Checked arithmetic and narrowing. Each helper either returns the exact result
// or stops the program: 215 when a sum, difference or product leaves its width,
// 201 when a value does not fit the field that receives it. `where` names the
// check in the run-time error line.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/stop.h"

inline int32_t CheckedAdd(int32_t a, int32_t b, const char* where) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) RunError(ErrOverflow, where);
    return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b, const char* where) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) RunError(ErrOverflow, where);
    return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b, const char* where) {
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) RunError(ErrOverflow, where);
    return r;
}

inline uint16_t CheckedAddUint16(uint16_t a, uint16_t b, const char* where) {
    uint16_t r;
    if (__builtin_add_overflow(a, b, &r)) RunError(ErrOverflow, where);
    return r;
}

// Narrowing to a field: any integer type in, the field's type out, 201 when the
// value lies outside [lo, hi] (by default the whole range of To).
template <typename To, typename From>
inline To CheckedRange(From v, const char* where,
                       To lo = std::numeric_limits<To>::min(),
                       To hi = std::numeric_limits<To>::max()) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    // Compared without division in a type that holds both exactly: a signed
    // 32-bit one for the common narrowings (a 16-bit field from a 32-bit or
    // smaller value), which the .COM's 386 compares in one step; else 64 bits.
    constexpr bool Fits32 = sizeof(To) < 4 && (sizeof(From) < 4 || (sizeof(From) == 4 && std::is_signed_v<From>));
    using Wide = std::conditional_t<Fits32, int32_t,
                                    std::conditional_t<std::is_signed_v<From> || std::is_signed_v<To>, int64_t, uint64_t>>;
    Wide w = static_cast<Wide>(v);
    if (w < static_cast<Wide>(lo) || w > static_cast<Wide>(hi)) RunError(ErrRange, where);
    return static_cast<To>(v);
}

// A 16-bit field plus or minus a small amount, with the 215 stop of 16-bit
// arithmetic (a year stepped past 32767 or -32768).
inline int16_t CheckedAddInt16(int16_t a, int32_t b, const char* where) {
    int16_t r;
    if (__builtin_add_overflow(static_cast<int32_t>(a), b, &r)) RunError(ErrOverflow, where);
    return r;
}
