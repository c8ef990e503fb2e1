// The memory search of the static program on musl on x86-64, in place of
// musl's own: musl_memchr.cpp tells why, and this is its search with SSE2,
// which every x86-64 processor has, 32 bytes a step. Like that one it reads
// no byte outside [p, p + n): each load is an unaligned one of 16 bytes of
// the range, the last one overlapping the one before; a range of fewer than
// 16 bytes is searched byte by byte.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

extern "C" void* memchr(const void* s, int c, size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    const auto byte = static_cast<unsigned char>(c);
    if (n < 16) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == byte) return const_cast<unsigned char*>(p + i);
        }
        return nullptr;
    }
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(byte));
    auto matches = [&](size_t at) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
    };
    auto at = [&](size_t i, uint32_t mask) {
        return const_cast<unsigned char*>(p + i + static_cast<unsigned>(__builtin_ctz(mask)));
    };
    if (n < 32) {
        if (uint32_t m = matches(0)) return at(0, m);
        if (uint32_t m = matches(n - 16)) return at(n - 16, m);
        return nullptr;
    }
    // 32 bytes a step, as two loads whose masks make one; the overlapped
    // bytes of the last step matched nothing in the step before, so the
    // lowest bit is the first match. The first step comes first: the byte
    // sought mostly lies in it.
    if (uint32_t m = matches(0) | matches(16) << 16) return at(0, m);
    for (size_t i = 32; i < n; i += 32) {
        if (i + 32 > n) i = n - 32;
        if (uint32_t m = matches(i) | matches(i + 16) << 16) return at(i, m);
    }
    return nullptr;
}
