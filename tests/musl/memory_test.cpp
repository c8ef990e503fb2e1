// The musl program's own memchr and memmove (platform/posix/musl_memmove.cpp, musl_memchr*.cpp)
// against what they mean (the first match, placed by the test; a copy
// through a buffer): every start, length and place of the byte sought, and
// every overlap of a move, across the sizes where each changes its way
// (0-3, 4-7, 8-16, 17-32, longer).
// Linked into this program, they are the memchr and memmove it calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(MuslMemory, MemchrFindsTheFirstByteAndNothingOutside) {
    // The byte sought is 0x80 and 0x00 too, where a borrow of the word test
    // could flag a neighbour; the bytes outside the range hold it as well,
    // so a search that reads past either end would find it.
    for (int sought : {0x00, 0x01, 0x7F, 0x80, 0xFF, int{'x'}}) {
        auto c = static_cast<unsigned char>(sought);
        std::vector<unsigned char> buf(200, c);
        for (size_t start = 1; start < 17; ++start) {
            unsigned char* p = buf.data() + start;
            for (size_t n = 0; n <= 90; ++n) {
                std::memset(buf.data(), c, buf.size());
                // Bytes that differ from c in one bit, high or low.
                for (size_t k = 0; k < n; ++k) p[k] = static_cast<unsigned char>(c ^ (k % 2 ? 0x80 : 0x01));
                ASSERT_EQ(memchr(p, c, n), nullptr) << "start " << start << " n " << n;
                for (size_t at = 0; at < n; ++at) {
                    // The first match at `at`, and a second one further on.
                    unsigned char keep = p[at], keep_last = p[n - 1];
                    p[at] = c;
                    p[n - 1] = c;
                    ASSERT_EQ(memchr(p, c, n), p + at) << "start " << start << " n " << n << " at " << at;
                    // The int argument is taken as an unsigned char.
                    ASSERT_EQ(memchr(p, sought + 256, n), p + at);
                    p[at] = keep;
                    p[n - 1] = keep_last;
                }
            }
        }
    }
}

TEST(MuslMemory, MemmoveCopiesEveryOverlap) {
    std::vector<unsigned char> want(300), got(300);
    for (size_t n = 0; n <= 100; ++n) {
        for (int shift = -40; shift <= 40; ++shift) {
            for (size_t from = 40; from < 48; ++from) {
                for (size_t k = 0; k < got.size(); ++k) got[k] = want[k] = static_cast<unsigned char>(k * 7 + 3);
                size_t to = static_cast<size_t>(static_cast<int>(from) + shift);
                // The reference through a copy: what memmove means.
                std::vector<unsigned char> tmp(want.begin() + static_cast<long>(from),
                                               want.begin() + static_cast<long>(from + n));
                for (size_t k = 0; k < n; ++k) want[to + k] = tmp[k];
                ASSERT_EQ(memmove(got.data() + to, got.data() + from, n), got.data() + to);
                ASSERT_EQ(got, want) << "n " << n << " shift " << shift << " from " << from;
            }
        }
    }
    // A long copy, apart and overlapping.
    std::vector<unsigned char> big(100000);
    for (size_t k = 0; k < big.size(); ++k) big[k] = static_cast<unsigned char>(k % 251);
    std::vector<unsigned char> apart(big.size());
    memmove(apart.data(), big.data(), big.size());
    EXPECT_EQ(apart, big);
    memmove(big.data() + 3, big.data(), big.size() - 3);
    for (size_t k = 3; k < big.size(); ++k) ASSERT_EQ(big[k], (k - 3) % 251) << k;
}

}  // namespace
