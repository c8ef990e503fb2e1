// The memory move of the static program on musl, in place of musl's own.
//
// The core's CopyChars is the platform's memmove, and each line's output is
// copied by it, some 30 bytes. musl's memmove hands a forward copy to its
// memcpy, whose `rep movsq` costs more to start than a short copy takes: a
// sixth of a run of `T<iso> P` lines. This one copies up to 32 bytes as
// loads of the first and the last 4, 8 or 16 bytes and then their stores,
// which is right for overlapping ranges too (every byte is loaded before any
// is stored); longer ranges 8 bytes a step, or by musl's memcpy where they
// do not overlap.
//
// Linked into the musl program only (CMakeLists.txt), as musl_memchr*.cpp:
// the static link takes no memmove member from libc.a, and musl's own code
// calls this one too. Compiled without the rewriting of loops into calls of
// the very function defined here.
#include <cstddef>
#include <cstdint>

namespace {

uint64_t Load(const unsigned char* p) {
    uint64_t w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}
void Store(unsigned char* p, uint64_t w) { __builtin_memcpy(p, &w, sizeof w); }
uint32_t Load4(const unsigned char* p) {
    uint32_t w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}
void Store4(unsigned char* p, uint32_t w) { __builtin_memcpy(p, &w, sizeof w); }

}  // namespace

extern "C" void* memmove(void* dst, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    if (n <= 16) {
        if (n >= 8) {
            uint64_t a = Load(s), b = Load(s + n - 8);
            Store(d, a);
            Store(d + n - 8, b);
        } else if (n >= 4) {
            uint32_t a = Load4(s), b = Load4(s + n - 4);
            Store4(d, a);
            Store4(d + n - 4, b);
        } else if (n > 0) {
            unsigned char a = s[0], b = s[n / 2], c = s[n - 1];
            d[0] = a;
            d[n / 2] = b;
            d[n - 1] = c;
        }
        return dst;
    }
    if (n <= 32) {
        uint64_t a = Load(s), b = Load(s + 8), y = Load(s + n - 16), z = Load(s + n - 8);
        Store(d, a);
        Store(d + 8, b);
        Store(d + n - 16, y);
        Store(d + n - 8, z);
        return dst;
    }
    auto da = reinterpret_cast<uintptr_t>(d), sa = reinterpret_cast<uintptr_t>(s);
    if (da + n <= sa || sa + n <= da) return __builtin_memcpy(d, s, n);
    if (da < sa) {
        // Forward: a store lands below every byte not yet loaded. The last 8
        // bytes are loaded first, since the steps' stores may reach them.
        uint64_t last = Load(s + n - 8);
        for (size_t i = 0; i + 8 < n; i += 8) Store(d + i, Load(s + i));
        Store(d + n - 8, last);
    } else {
        // Backward, the mirror image.
        uint64_t first = Load(s);
        for (size_t i = n - 8; i > 0; i = i > 8 ? i - 8 : 0) Store(d + i, Load(s + i));
        Store(d, first);
    }
    return dst;
}
