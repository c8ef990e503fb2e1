// Digit strings in the three bases: leading zeros, dropped high digits, the
// 15-character working text, and the stop for a negative value.
#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "text/digits.h"

namespace {

class Digits : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

// All the digits PutDigits writes when nothing limits the room.
std::string AllDigits(int32_t value, uint8_t count, const DigitBase& base) {
    char work[DigitWorkLength];
    uint8_t n = PutDigits(work, DigitWorkLength, value, count, base);
    return std::string(work, n);
}

struct DigitCase {
    uint16_t Base;
    int32_t Value;
    uint8_t Count;
    const char* Expected;
};

TEST_F(Digits, Table) {
    // Python: the digits by repeated divmod, filled with zeros and cut.
    const DigitCase cases[] = {
        {10, 0, 4, "0000"},
        {10, 2006, 4, "2006"},
        {16, 2006, 4, "07D6"},
        {36, 2006, 4, "01JQ"},
        {10, 2006, 2, "06"},
        {10, 2147483647, 10, "2147483647"},
        {16, 2147483647, 8, "7FFFFFFF"},
        {36, 2147483647, 6, "ZIK0ZJ"},
        {36, 2147483647, 5, "IK0ZJ"},
        {16, 255, 4, "00FF"},
        {36, 35, 1, "Z"},
        {16, 29, 2, "1D"},
        {10, 123, 0, ""},
        {10, 0, 1, "0"},
        {10, 123, 15, "000000000000123"},
        // Above 15 the lowest digits fall off the working text.
        {10, 123, 17, "000000000000001"},
        {10, 2147483647, 20, "000000000021474"},
        {16, 2147483647, 255, "000000000000000"},
        {36, 46655, 3, "ZZZ"},
        {36, 46656, 3, "000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AllDigits(c.Value, c.Count, DigitBaseOf(c.Base)), c.Expected)
            << "base " << c.Base << " value " << c.Value << " count " << +c.Count;
    }
    EXPECT_EQ(Fake().Con, "");
}

TEST_F(Digits, QuotientsAreExact) {
    // The reciprocals against the division they stand for: every value up to
    // 2^22, then a stride over the rest of the 32-bit range.
    for (const DigitBase* b : {&Decimal, &Hexadecimal, &Base36}) {
        for (uint32_t v = 0; v < (1u << 22); ++v) ASSERT_EQ(b->Quotient(v), v / b->Base) << b->Base << " " << v;
        for (uint64_t v = 1u << 22; v <= 0xFFFFFFFFu; v += 4093) {
            ASSERT_EQ(b->Quotient(static_cast<uint32_t>(v)), static_cast<uint32_t>(v) / b->Base) << b->Base << " " << v;
        }
        EXPECT_EQ(b->Quotient(0xFFFFFFFFu), 0xFFFFFFFFu / b->Base);
    }
    EXPECT_EQ(&DigitBaseOf(10), &Decimal);
    EXPECT_EQ(&DigitBaseOf(16), &Hexadecimal);
    EXPECT_EQ(&DigitBaseOf(36), &Base36);
}

TEST_F(Digits, PutDigitsKeepsTheFirstCharactersThatFit) {
    char out[8] = "xxxxxxx";
    EXPECT_EQ(PutDigits(out, 3, 123456, 6, Decimal), 3);
    EXPECT_EQ(std::string(out, 7), "123xxxx");
    EXPECT_EQ(PutDigits(out, 0, 5, 2, Decimal), 0);
    EXPECT_EQ(PutDigits(out, 7, 5, 2, Decimal), 2);
    EXPECT_EQ(std::string(out, 7), "053xxxx");
}

TEST_F(Digits, NegativeValueStops) {
    struct {
        int32_t Value;
        uint8_t Count;
        const char* Line;
    } cases[] = {
        {-5, 4, " TEMPORAX: -5 Out<0 ! **\n"},
        {-1, 2, " TEMPORAX: -1 Out<0 ! **\n"},
        {-1, 0, " TEMPORAX: -1 Out<0 ! **\n"},
        {-2147483647 - 1, 10, " TEMPORAX: -2147483648 Out<0 ! **\n"},
    };
    for (const auto& c : cases) {
        ResetFake();
        EXPECT_EQ(StopCode([&] { AllDigits(c.Value, c.Count, Decimal); }), 1) << c.Value;
        EXPECT_EQ(Fake().Con, c.Line);
        EXPECT_EQ(Fake().Out, "");
    }
    ResetFake();
    char out[4];
    EXPECT_EQ(StopCode([&] { PutDigits(out, 4, -7, 2, Decimal); }), 1);
    EXPECT_EQ(Fake().Con, " TEMPORAX: -7 Out<0 ! **\n");
}

}  // namespace
