// Normalize and LoadNow.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "calendar/day_numbers.h"
#include "moment/moment.h"
#include "text/random.h"

namespace {

class MomentTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

struct NormCase {
    Moment In;
    int16_t Year;
    uint8_t Month, Day;
    int32_t Seconds;
};

TEST_F(MomentTest, Normalize) {
    const NormCase cases[] = {
        {{2000, 3, 1, 0, -1}, 2000, 2, 29, 86399},
        {{1999, 12, 31, 0, 86400}, 2000, 1, 1, 0},
        {{2000, 1, 1, -1, 0}, 1999, 12, 31, 0},
        {{1999, 13, 1, 0, 0}, 2000, 1, 1, 0},
        {{2000, 3, 0, 0, 0}, 2000, 2, 29, 0},
        {{2006, 4, 29, 0, -86401}, 2006, 4, 27, 86399},
        {{0, 0, 0, 0, 0}, -1, 11, 30, 0},
        // Days first, then seconds, on the fields as they stand.
        {{2006, 2, 31, 1, -3600}, 2006, 3, 3, 82800},
        {{2006, 4, 29, 0, 2147483647}, 2074, 5, 17, 11647},
        {{2006, 4, 29, 0, -2147483647 - 1}, 1938, 4, 10, 74752},
    };
    for (const auto& c : cases) {
        Moment m = c.In;
        Normalize(m);
        EXPECT_EQ(m.Year, c.Year) << c.In.Year << "/" << +c.In.Month << "/" << +c.In.Day << " " << c.In.Seconds;
        EXPECT_EQ(m.Month, c.Month) << c.In.Seconds;
        EXPECT_EQ(m.Day, c.Day) << c.In.Seconds;
        EXPECT_EQ(m.Seconds, c.Seconds) << c.In.Seconds;
        EXPECT_EQ(m.DayAdjust, 0);
    }
}

TEST_F(MomentTest, NormalizeStops) {
    Moment month15{2000, 15, 1, 0, 0};
    EXPECT_EQ(StopCode([&] { Normalize(month15); }), 201);
    Moment far{2000, 1, 1, 2147483647, 0};
    EXPECT_EQ(StopCode([&] { Normalize(far); }), 215);
    // The day number overflows only through the carried seconds.
    Moment edge{2000, 1, 1, 2147483647 - 51544, 86400};
    EXPECT_EQ(StopCode([&] { Normalize(edge); }), 215);
    Moment back{1858, 11, 17, -2147483647 - 1, -1};
    EXPECT_EQ(StopCode([&] { Normalize(back); }), 215);
    // Day numbers that no date of the calendar has stop instead of wrapping
    // round to a meaningless date; the two ends themselves are fine.
    const std::pair<Moment, int> ends[] = {
        {{32767, 12, 31, 0, 86399}, -1}, {{32767, 12, 31, 1, 0}, 201}, {{32767, 12, 31, 0, 86400}, 201},
        {{-32000, 3, 1, 0, 0}, -1},      {{-32000, 3, 1, 0, -1}, 201}, {{2006, 4, 29, 12420496, 0}, 201},
    };
    for (auto [m, code] : ends) EXPECT_EQ(StopCode([&] { Normalize(m); }), code) << m.Year << " " << m.DayAdjust;
}

TEST_F(MomentTest, LoadNowKeepsWholeSeconds) {
    LoadNow(WorkMoment);
    EXPECT_EQ(WorkMoment.Year, 2006);
    EXPECT_EQ(WorkMoment.Month, 4);
    EXPECT_EQ(WorkMoment.Day, 29);
    EXPECT_EQ(WorkMoment.Seconds, 45296);
    // One date, one time, one date: and no seed, which waits for a draw.
    EXPECT_EQ(Fake().DateReads, 2u);
    EXPECT_EQ(Fake().TimeReads, 1u);
    EXPECT_FALSE(RandomSeeded);
}

TEST_F(MomentTest, LoadNowRereadsWhenMidnightPasses) {
    // The first date is read before midnight, the time just after it turned:
    // the weekday of the second date read differs, so the time is read again.
    Fake().Dates = {{2006, 4, 29, 6}, {2006, 4, 30, 0}, {2006, 4, 30, 0}};
    Fake().Times = {{23, 59, 59, 99}, {0, 0, 0, 5}};
    LoadNow(WorkMoment);
    EXPECT_EQ(WorkMoment.Day, 30);
    EXPECT_EQ(WorkMoment.Seconds, 0);
    EXPECT_EQ(Fake().TimeReads, 2u);
}

}  // namespace

namespace {

// Normalize folds a moment inside its month without the day number; the
// result must be that of the round trip through the day number, which is
// worked out here from YMDToMJD and MJDToYMD directly.
TEST_F(MomentTest, FoldingInsideTheMonthAgreesWithTheDayNumber) {
    const int16_t years[] = {-31999, -1, 0, 1900, 2000, 2006, 2024, 32767};
    for (int16_t year : years) {
        for (uint8_t month = 1; month <= 12; ++month) {
            for (int day = 0; day <= 255; day += (day < 40 ? 1 : 37)) {
                for (int32_t adjust = -40; adjust <= 40; ++adjust) {
                    Moment m{year, month, static_cast<uint8_t>(day), adjust, 3600};
                    int32_t n = YMDToMJD(year, month, static_cast<uint8_t>(day)) + adjust;
                    if (n > LastDayNumber) continue;
                    int16_t y;
                    uint8_t mo, d;
                    MJDToYMD(n, y, mo, d);
                    Normalize(m);
                    ASSERT_TRUE(m.Year == y && m.Month == mo && m.Day == d && m.DayAdjust == 0 && m.Seconds == 3600)
                        << year << "-" << +month << "-" << day << " + " << adjust;
                }
            }
        }
    }
}

}  // namespace
