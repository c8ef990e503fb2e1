// The host's services on runs of the emulated memory against its byte access:
// a run within the memory, and one that passes its top at FFFF:xxxx, where a
// real-mode address wraps to the bottom of the memory as each byte does. The
// checks run in a death-test child, since building the emulated memory here
// would leave it built for the session tests' children.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <tuple>

#include "platform/dos_services.h"

namespace {

struct Place {
    const char* what;
    uint16_t segment, offset;
};

// A 40-byte run: in the middle of the memory, and 16 bytes below its top.
constexpr Place Places[] = {{"inside", 0x5000, 0x0123}, {"across the top", 0xFFFF, 0x0000}};

std::string ReadBytes(uint16_t segment, uint16_t offset, uint16_t count) {
    std::string s;
    for (uint16_t k = 0; k < count; ++k) s += static_cast<char>(MemReadByte(segment, static_cast<uint16_t>(offset + k)));
    return s;
}

void CheckRuns() {
    for (const Place& p : Places) {
        SCOPED_TRACE(p.what);
        const std::string bytes = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + '\0' + "abcdefghijkl" + '\0';
        ASSERT_EQ(bytes.size(), 40u);
        MemWriteText(p.segment, p.offset, TextView(bytes.data(), static_cast<uint8_t>(bytes.size())));
        EXPECT_EQ(ReadBytes(p.segment, p.offset, 40), bytes);

        auto at = [&](uint16_t k) { return static_cast<uint16_t>(p.offset + k); };
        auto find = [&](uint16_t from, uint16_t limit, TextView text, uint16_t need) {
            EntryRun e = MemFindEntry(p.segment, at(from), at(limit), text, need);
            return std::make_tuple(e.Start, e.Zero, e.Agree);
        };
        using R = std::tuple<uint16_t, uint16_t, uint8_t>;
        EXPECT_EQ(find(0, 40, "ABCDx", 1), R(at(0), at(26), 4));
        EXPECT_EQ(find(0, 40, "", 0), R(at(0), at(26), 0));
        // The agreement ends at the zero byte, even where the text goes on.
        EXPECT_EQ(find(20, 40, TextView("UVWXYZ\0abc", 10), 1), R(at(20), at(26), 6));
        // An entry that agrees too little is passed over; across the top of
        // the memory the next lies beyond the wrap.
        EXPECT_EQ(find(0, 40, "abcdef", 1), R(at(27), at(39), 6));
        EXPECT_EQ(find(0, 40, "ABCx", 4), R(at(40), at(40), 0)) << "past the last zero byte";
        EXPECT_EQ(find(27, 39, "abc", 1), R(at(27), at(39), 0)) << "no zero byte below the limit";
        EXPECT_EQ(find(5, 5, "F", 1), R(at(5), at(5), 0)) << "an empty run";

        // Down by 20 over itself: the 20 bytes from offset 20 land at 0, the
        // rest stays.
        MemMoveDown(p.segment, p.offset, at(20), 20);
        EXPECT_EQ(ReadBytes(p.segment, p.offset, 40), bytes.substr(20, 20) + bytes.substr(20, 20));
        MemMoveDown(p.segment, at(3), at(3), 0);
        EXPECT_EQ(ReadBytes(p.segment, p.offset, 40), bytes.substr(20, 20) + bytes.substr(20, 20));
    }
}

TEST(MemoryRuns, AgreeWithTheByteAccess) {
    EXPECT_EXIT(
        {
            CheckRuns();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
