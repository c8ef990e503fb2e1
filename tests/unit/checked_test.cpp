// The checked narrowing at the edges of each field type, from values of every
// width it is given: the exact bounds pass, one beyond stops with 201.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/checked.h"
#include "fake_platform.h"

namespace {

class Checked : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

template <typename To, typename From>
int Narrow(From v, To lo = std::numeric_limits<To>::min(), To hi = std::numeric_limits<To>::max()) {
    return StopCode([&] { CheckedRange<To>(v, "Test", lo, hi); });
}

TEST_F(Checked, RangeAtTheEdges) {
    // From 32-bit signed values, the commonest narrowing.
    EXPECT_EQ(Narrow<uint8_t>(int32_t{0}), -1);
    EXPECT_EQ(Narrow<uint8_t>(int32_t{255}), -1);
    EXPECT_EQ(Narrow<uint8_t>(int32_t{256}), 201);
    EXPECT_EQ(Narrow<uint8_t>(int32_t{-1}), 201);
    EXPECT_EQ(Narrow<uint8_t>(INT32_MIN), 201);
    EXPECT_EQ(Narrow<int16_t>(int32_t{32767}, int16_t{0}, int16_t{32767}), -1);
    EXPECT_EQ(Narrow<int16_t>(int32_t{32768}, int16_t{0}, int16_t{32767}), 201);
    EXPECT_EQ(Narrow<int16_t>(int32_t{-1}, int16_t{0}, int16_t{32767}), 201);
    EXPECT_EQ(Narrow<int16_t>(int32_t{-32768}), -1);
    EXPECT_EQ(Narrow<int16_t>(int32_t{-32769}), 201);
    EXPECT_EQ(Narrow<uint16_t>(int32_t{65535}), -1);
    EXPECT_EQ(Narrow<uint16_t>(int32_t{65536}), 201);
    EXPECT_EQ(Narrow<uint8_t>(int32_t{12}, uint8_t{1}, uint8_t{12}), -1);
    EXPECT_EQ(Narrow<uint8_t>(int32_t{13}, uint8_t{1}, uint8_t{12}), 201);
    EXPECT_EQ(Narrow<uint8_t>(int32_t{0}, uint8_t{1}, uint8_t{12}), 201);
    // From narrower and unsigned values.
    EXPECT_EQ(Narrow<int8_t>(uint8_t{127}), -1);
    EXPECT_EQ(Narrow<int8_t>(uint8_t{128}), 201);
    EXPECT_EQ(Narrow<uint16_t>(int16_t{-1}), 201);
    EXPECT_EQ(Narrow<int16_t>(uint16_t{32768}), 201);
    // From unsigned 32-bit values, which a signed 32-bit comparison would
    // take for negative ones.
    EXPECT_EQ(Narrow<uint16_t>(uint32_t{0xFFFFFFFFu}), 201);
    EXPECT_EQ(Narrow<int16_t>(uint32_t{0x80000000u}), 201);
    EXPECT_EQ(Narrow<uint16_t>(uint32_t{65535}), -1);
    // To 32-bit fields.
    EXPECT_EQ(Narrow<int32_t>(int64_t{INT32_MAX} + 1), 201);
    EXPECT_EQ(Narrow<uint32_t>(int32_t{-1}), 201);
    EXPECT_EQ(Narrow<int32_t>(uint32_t{0x80000000u}), 201);
    // Each stop names its check.
    EXPECT_NE(Fake().Out.find("Runtime error 201 at Test."), std::string::npos);
}

}  // namespace
