// Day numbers against fixed points from outside the code (the Modified Julian
// Date's definition, Python's date.toordinal), the odd inputs the moment
// commands rely on, every stop, and one sweep over the whole span.
#include <gtest/gtest.h>

#include "calendar/day_numbers.h"
#include "fake_platform.h"

namespace {

class Calendar : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

struct YmdCase {
    int16_t Year;
    uint8_t Month, Day;
    int32_t Mjd;
};

TEST_F(Calendar, FixedPoints) {
    // date(y, m, d).toordinal() - 678576 for the years Python knows; the two
    // ends of the span from the definition of the span.
    const YmdCase cases[] = {
        {1858, 11, 17, 0},       {1970, 1, 1, 40587},        {2000, 3, 1, 51604},
        {1, 1, 1, -678575},      {0, 3, 1, -678881},         {-32000, 3, 1, -12366641},
        {32767, 12, 31, 11289324}, {2006, 4, 29, 53854},     {2000, 2, 29, 51603},
        {9999, 12, 31, 2973483},  {1600, 2, 29, -94494},     {1900, 3, 1, 15079},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YMDToMJD(c.Year, c.Month, c.Day), c.Mjd) << c.Year << "-" << +c.Month << "-" << +c.Day;
        int16_t y;
        uint8_t m, d;
        MJDToYMD(c.Mjd, y, m, d);
        EXPECT_EQ(y, c.Year) << c.Mjd;
        EXPECT_EQ(m, c.Month) << c.Mjd;
        EXPECT_EQ(d, c.Day) << c.Mjd;
    }
    int16_t y;
    uint8_t m, d;
    MJDToYMD(-678882, y, m, d);  // year 0 is a leap year
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
}

TEST_F(Calendar, FieldsAsTheyStand) {
    // Month 0 is the December before, 13 and 14 the next January and February,
    // day 0 the last day of the month before, a large day counts on.
    EXPECT_EQ(YMDToMJD(2024, 3, 0), YMDToMJD(2024, 2, 29));
    EXPECT_EQ(YMDToMJD(2024, 0, 1), YMDToMJD(2023, 12, 1));
    EXPECT_EQ(YMDToMJD(2024, 13, 1), YMDToMJD(2025, 1, 1));
    EXPECT_EQ(YMDToMJD(2024, 14, 29), YMDToMJD(2025, 3, 1));
    EXPECT_EQ(YMDToMJD(2024, 2, 30), YMDToMJD(2024, 3, 1));
    EXPECT_EQ(YMDToMJD(2023, 2, 255), 60230);
    EXPECT_EQ(YMDToMJD(-32000, 3, 0), -12366642);
}

TEST_F(Calendar, Stops) {
    EXPECT_EQ(StopCode([] { YMDToMJD(2024, 15, 1); }), 201);
    EXPECT_EQ(StopCode([] { YMDToMJD(2024, 255, 1); }), 201);
    EXPECT_EQ(StopCode([] { YMDToMJD(-32000, 2, 1); }), 201);
    EXPECT_EQ(StopCode([] { YMDToMJD(-32001, 12, 31); }), 201);
    EXPECT_EQ(StopCode([] { DayOfWeek(1159829327); }), 215);
    EXPECT_EQ(StopCode([] { DayOfWeek(-987654322); }), 201);
    EXPECT_EQ(StopCode([] { DayOfWeek(1159829326); }), -1);
    EXPECT_EQ(StopCode([] { DayOfWeek(-987654321); }), -1);
    EXPECT_EQ(StopCode([] { IsLeapYearChecked(-1, "test"); }), 201);
    EXPECT_EQ(Fake().Out, "Runtime error 201 at YMDToMJD.\nRuntime error 201 at YMDToMJD.\n"
                          "Runtime error 201 at YMDToMJD.\nRuntime error 201 at YMDToMJD.\n"
                          "Runtime error 215 at DayOfWeek.\nRuntime error 201 at DayOfWeek.\n"
                          "Runtime error 201 at test.\n");
}

TEST_F(Calendar, Weekdays) {
    EXPECT_EQ(DayOfWeek(0), 3);
    EXPECT_EQ(DayOfWeek(40587), 4);
    EXPECT_EQ(DayOfWeek(51544), 6);
    EXPECT_EQ(DayOfWeek(53854), 6);  // Saturday 2006-04-29
}

TEST_F(Calendar, LeapYears) {
    const std::pair<uint16_t, bool> cases[] = {{0, true},     {1900, false}, {2000, true},
                                               {2023, false}, {2024, true},  {65535, false}};
    for (auto [y, leap] : cases) EXPECT_EQ(IsLeapYear(y), leap) << y;
    // The Gregorian rule, written out here: every fourth year, but not the
    // hundredth unless it is the four-hundredth. IsLeapYear is held to it
    // over all of its argument.
    auto gregorian = [](int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    for (int32_t y = 0; y <= 65535; ++y) ASSERT_EQ(IsLeapYear(static_cast<uint16_t>(y)), gregorian(y)) << y;
}

TEST_F(Calendar, SundayOnOrBefore) {
    EXPECT_EQ(SundayOnOrBefore(2024, 3, 31), 31);
    EXPECT_EQ(SundayOnOrBefore(2024, 10, 31), 27);
    EXPECT_EQ(SundayOnOrBefore(2025, 3, 31), 30);
    EXPECT_EQ(SundayOnOrBefore(2006, 3, 31), 26);
    EXPECT_EQ(SundayOnOrBefore(2006, 10, 31), 29);
    EXPECT_EQ(SundayOnOrBefore(2024, 7, 1), 0);
    EXPECT_EQ(StopCode([] { SundayOnOrBefore(2024, 5, 1); }), 201);
}

TEST_F(Calendar, DaysToMonthTable) {
    const uint16_t expected[] = {0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337};
    for (unsigned m = 3; m <= 14; ++m) EXPECT_EQ(DaysToMonth[m], expected[m - 3]) << m;
    // The month lengths it is summed from, the neighbours of January and
    // December included.
    const uint8_t lengths[14] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31};
    for (int m = 0; m < 14; ++m) EXPECT_EQ(MonthLen[m], lengths[m]) << m;
}

// The lengths of January to December of a common year, written here from the
// calendar ("thirty days hath September ..."), not taken from the program.
constexpr uint8_t DaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Every day of the span: the round trip, consecutive dates, the weekday
// cycle, each checked independently of the conversion in the other direction.
TEST_F(Calendar, WholeSpanSweep) {
    int16_t py;
    uint8_t pm, pd;
    MJDToYMD(-12366641, py, pm, pd);
    ASSERT_EQ(py, -32000);
    uint8_t pw = DayOfWeek(-12366641);
    long failures = 0;
    for (int32_t n = -12366640; n <= 11289324 && failures < 10; ++n) {
        int16_t y;
        uint8_t m, d;
        MJDToYMD(n, y, m, d);
        // The successor of the previous date, by the Gregorian month lengths.
        int16_t ey = py;
        uint8_t em = pm, ed = static_cast<uint8_t>(pd + 1);
        uint8_t len = (pm == 2 && (py % 4 == 0 && (py % 100 != 0 || py % 400 == 0))) ? 29 : DaysInMonth[pm];
        if (ed > len) {
            ed = 1;
            if (++em > 12) {
                em = 1;
                ++ey;
            }
        }
        uint8_t w = DayOfWeek(n);
        if (y != ey || m != em || d != ed || YMDToMJD(y, m, d) != n || w != (pw + 1) % 7) {
            ++failures;
            ADD_FAILURE() << "day " << n << " gave " << y << "-" << +m << "-" << +d;
        }
        py = y;
        pm = m;
        pd = d;
        pw = w;
    }
    EXPECT_EQ(py, 32767);
    EXPECT_EQ(pm, 12);
    EXPECT_EQ(pd, 31);
}

}  // namespace
