// The hosted builds' rules of what is typed, what the console shows and what
// a file's stamp is, each written once for Linux and Windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/emulated/os.h"
#include "platform/emulated/stamp.h"
#include "platform/emulated/typed_input.h"

namespace {

std::string Typed(std::initializer_list<std::string> reads) {
    std::string all;
    for (std::string r : reads) {
        TypedLineEnds(r.data(), static_cast<uint16_t>(r.size()));
        all += r;
    }
    // A CR that ends one case must not carry into the next.
    char reset = '\0';
    TypedLineEnds(&reset, 1);
    return all;
}

}  // namespace

TEST(TypedLineEnds, EnterEndsALineAndACrLfStaysOne) {
    EXPECT_EQ(Typed({"F1 PTODAY\n"}), "F1 PTODAY\r");
    EXPECT_EQ(Typed({"a\nb\n"}), "a\rb\r");
    // A console that gives CR LF (DOS's, Windows') keeps it: one line end.
    EXPECT_EQ(Typed({"a\r\nb\r\n"}), "a\r\nb\r\n");
    // The CR at the end of one read and the LF at the start of the next.
    EXPECT_EQ(Typed({"a\r", "\nb\n"}), "a\r\nb\r");
    EXPECT_EQ(Typed({"\n\n"}), "\r\r");
    EXPECT_EQ(Typed({"a\r\r\n"}), "a\r\r\n");
}

TEST(TypedCommandWord, TheNotAndPoundSignsAtTheCommandsPlace) {
    struct Case {
        const char* Word;
        const char* Read;
    };
    const Case cases[] = {
        {"\xC2\xAC", "\xAA"},           {"\xC2\xA3x", "\x9Cx"},     {"-\xC2\xAC", "-\xAA"},
        {"/\xC2\xA3", "/\x9C"},         {"O\xC2\xAC", "O\xC2\xAC"},  // in a file name the bytes stay
        {"\xC2\xA9", "\xC2\xA9"},       {"\xC2", "\xC2"},           {"F1", "F1"},
        {"-", "-"},                     {"-\xC2", "-\xC2"},
    };
    for (const Case& c : cases) {
        Text<255> out;
        size_t size = TypedCommandWord(c.Word, std::strlen(c.Word), out);
        EXPECT_EQ(std::string(out.View().data, out.View().size), c.Read) << c.Word;
        EXPECT_EQ(size, std::strlen(c.Read)) << c.Word;
    }
}

TEST(TypedCommandWord, ALongWordKeepsItsWholeSize) {
    // 256 bytes with a typed sign are the 255 of a whole word; 257 are not.
    for (size_t rest : {253u, 254u}) {
        std::string word = "-\xC2\xAC" + std::string(rest, 'x');
        Text<255> out;
        size_t size = TypedCommandWord(word.data(), word.size(), out);
        EXPECT_EQ(size, rest + 2);
        EXPECT_EQ(out.Size(), size < 255 ? size : 255);
        EXPECT_EQ(out.View()[1], '\xAA');
    }
}

TEST(HostStampOf, OnlyTheYearsOfAFatStamp) {
    // The FAT form by hand: 7 bits of years from 1980, 4 of month, 5 of day,
    // 5 of hour, 6 of minute, 5 of two-second steps.
    auto fat = [](long y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
        return static_cast<uint32_t>(((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2));
    };
    struct Case {
        long Year;
        uint8_t Second;
        uint16_t Error;
    };
    const Case cases[] = {{1979, 0, 13}, {1980, 0, 0}, {2006, 59, 0}, {2107, 58, 0},
                          {2108, 0, 13}, {67516, 0, 13}, {-1, 0, 13}, {2016, 60, 0}};
    for (const Case& c : cases) {
        StampResult r = HostStampOf(c.Year, 12, 31, 23, 59, c.Second);
        EXPECT_EQ(r.Error, c.Error) << c.Year;
        if (c.Error == 0) {
            EXPECT_EQ(r.Stamp, fat(c.Year, 12, 31, 23, 59, c.Second > 59 ? 59 : c.Second)) << c.Year;
        }
    }
}

TEST(HostConWrite, ControlBytesShowAsCaretLetters) {
    // Standard error is the console: a death-test child's is read back.
    EXPECT_EXIT(
        {
            HostConWrite("\x1b[31m\a\tx\ny\x7f\n", 12);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^\\^\\[\\[31m\\^G\tx\\^Jy\\^\\?\n$");
    EXPECT_EXIT(
        {
            ConWrite(TextView("\r\n"));
            ConWrite(TextView(" TEMPORAX: \x01"));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^\\^M\n TEMPORAX: \\^A$");
}
