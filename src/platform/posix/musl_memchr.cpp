// The memory search of the static program on musl, in place of musl's own,
// for any target (musl_memchr_x86_64.cpp takes its place on x86-64).
//
// The core's FindChar is the platform's memchr, and a run calls it several
// times a line, mostly where the byte sought lies a few dozen bytes on (the
// end of a command line, the space after a word, the end of an environment
// entry) in a buffer of kilobytes. glibc's memchr takes 16 or 32 bytes a
// step; musl's is plain C that walks byte by byte to an aligned address,
// then a word at a time, then byte by byte again to the very byte, and it
// cost a quarter of a run of `T<iso> P` lines. This one tests 8 bytes a step
// from the first byte on and names the byte from the step's mask. It reads
// no byte outside [p, p + n): a step loads 8 bytes of the range (memcpy into
// a word, one unaligned load), and the last step overlaps the one before
// rather than run past the end.
//
// Linked into the musl program only (CMakeLists.txt): the static link then
// takes no memchr member from libc.a, and musl's own code calls this one too.
#include <cstddef>
#include <cstdint>

namespace {

constexpr uint64_t Ones = 0x0101010101010101u;
constexpr uint64_t Highs = 0x8080808080808080u;

uint64_t Load(const unsigned char* p) {
    uint64_t w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}

// A high bit in each byte of w that is zero, and possibly in bytes above
// the lowest such byte (a borrow runs upward), never below it.
uint64_t ZeroBytes(uint64_t w) { return (w - Ones) & ~w & Highs; }

}  // namespace

extern "C" void* memchr(const void* s, int c, size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    const auto byte = static_cast<unsigned char>(c);
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == byte) return const_cast<unsigned char*>(p + i);
        }
        return nullptr;
    }
    // A word's lowest flagged byte is the first match where the first byte
    // in memory is the word's lowest (little-endian). On a big-endian target
    // a borrow's false flags lie before the true one in memory order: there
    // a flagged word is searched byte by byte.
    const uint64_t pattern = Ones * byte;
    for (size_t i = 0; i < n; i += 8) {
        if (i + 8 > n) i = n - 8;  // the last step, overlapping the one before
        uint64_t mask = ZeroBytes(Load(p + i) ^ pattern);
        if (mask == 0) continue;
        if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
            return const_cast<unsigned char*>(p + i + static_cast<unsigned>(__builtin_ctzll(mask)) / 8);
        }
        for (size_t k = i;; ++k) {
            if (p[k] == byte) return const_cast<unsigned char*>(p + k);
        }
    }
    return nullptr;
}
