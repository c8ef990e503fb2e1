// Truncate: the steps and their lowered levels, seen on the fields before the
// normalisation; the weekend levels; the stops; and "Z" on moments that the
// host clock cannot be set to.
#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "interp/program.h"
#include "moment/moment.h"
#include "moment/truncate.h"

namespace {

class TruncateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

struct Fields {
    int16_t Year;
    uint8_t Month, Day;
    int32_t DayAdjust, Seconds;
};

void ExpectFields(const Moment& m, const Fields& f, const std::string& what) {
    EXPECT_EQ(m.Year, f.Year) << what;
    EXPECT_EQ(+m.Month, +f.Month) << what;
    EXPECT_EQ(+m.Day, +f.Day) << what;
    EXPECT_EQ(m.DayAdjust, f.DayAdjust) << what;
    EXPECT_EQ(m.Seconds, f.Seconds) << what;
}

// Sunday 2006-04-30 13:14:15: ISO week 17, weekday 7; tax week 4 (from
// Thursday 2006-04-06), day 4; tax month 1, day 25.
constexpr Moment Sunday{2006, 4, 30, 0, 47655};

TEST_F(TruncateTest, EachLevelBeforeTheNormalisation) {
    struct Case {
        uint8_t Level;
        Fields Want;
    };
    const Case cases[] = {
        {0, {2006, 4, 30, 0, 47655}},
        {1, {2006, 4, 30, 0, 47640}},
        {2, {2006, 4, 30, 0, 46800}},
        {3, {2006, 4, 30, 0, 0}},
        {4, {2006, 4, 1, 0, 0}},
        {5, {2006, 1, 1, 0, 0}},
        {6, {1, 1, 1, 0, 0}},
        // The week and tax levels leave the date and a DayAdjust, and cut
        // only the time of day: they fall to level 3.
        {7, {2006, 4, 30, -6, 0}},
        {8, {2006, 4, 30, -6 - 16 * 7, 0}},
        {9, {1858, 11, 17, 0, 0}},
        {10, {1970, 1, 1, 0, 0}},
        {11, {2006, 4, 30, -3, 0}},
        {12, {2006, 4, 30, -24, 0}},
        // The tax year falls to level 3: its day stays the 6th.
        {13, {2006, 4, 6, 0, 0}},
        // The quarter falls to level 4: the year stays, the day is cut.
        {14, {2006, 4, 1, 0, 0}},
        {15, {2006, 4, 30, -2, 47655}},
        {16, {2006, 4, 30, 1, 47655}},
        {17, {2006, 4, 30, 1, 47655}},
    };
    for (const auto& c : cases) {
        WorkMoment = Sunday;
        Truncate(WorkMoment, TruncateLevel{c.Level});
        ExpectFields(WorkMoment, c.Want, "level " + std::to_string(c.Level));
    }
}

TEST_F(TruncateTest, QuarterAndTaxYearKeepTheirYear) {
    const std::pair<Moment, Fields> quarter[] = {
        {{2006, 8, 20, 0, 1}, {2006, 7, 1, 0, 0}},
        {{2006, 3, 31, 0, 86399}, {2006, 1, 1, 0, 0}},
        {{2006, 12, 31, 0, 5}, {2006, 10, 1, 0, 0}},
        {{-32000, 5, 15, 0, 5}, {-32000, 4, 1, 0, 0}},
    };
    for (const auto& [in, want] : quarter) {
        WorkMoment = in;
        Truncate(WorkMoment, TruncateLevel::Quarter);
        ExpectFields(WorkMoment, want, "quarter of month " + std::to_string(in.Month));
    }
    const std::pair<Moment, Fields> taxYear[] = {
        {{2006, 4, 5, 0, 1}, {2005, 4, 6, 0, 0}},
        {{2006, 4, 6, 0, 1}, {2006, 4, 6, 0, 0}},
        {{2006, 1, 1, 0, 1}, {2005, 4, 6, 0, 0}},
        {{2006, 12, 31, 0, 1}, {2006, 4, 6, 0, 0}},
        {{32767, 3, 1, 0, 1}, {32766, 4, 6, 0, 0}},
    };
    for (const auto& [in, want] : taxYear) {
        WorkMoment = in;
        Truncate(WorkMoment, TruncateLevel::TaxYear);
        ExpectFields(WorkMoment, want, "tax year of " + std::to_string(in.Month) + "/" + std::to_string(in.Day));
    }
}

TEST_F(TruncateTest, LevelsAbove17CutAsLevel6) {
    const Moment starts[] = {Sunday, {2024, 2, 29, 0, 86399}, {-32000, 3, 1, 0, 0}, {32767, 12, 31, 0, 1}};
    for (const Moment& start : starts) {
        for (int level = 18; level <= 255; ++level) {
            WorkMoment = start;
            Truncate(WorkMoment, static_cast<TruncateLevel>(level));
            ExpectFields(WorkMoment, {1, 1, 1, 0, 0}, "level " + std::to_string(level));
        }
    }
}

TEST_F(TruncateTest, WeekendLevelsKeepTheTimeOfDay) {
    // ISO weekdays of 2006-04-24 (Monday) to 2006-04-30 (Sunday). From the
    // calendar: level 15 moves Saturday 29 and Sunday 30 back to Friday 28;
    // level 16 Saturday back to Friday and Sunday on to Monday 1 May; level
    // 17 both on to Monday.
    const int32_t shifts[3][2] = {
        {-1, -2},  // level 15: Saturday, Sunday
        {-1, +1},  // level 16
        {+2, +1},  // level 17
    };
    for (uint8_t day = 24; day <= 30; ++day) {
        int weekday = day - 23;
        for (uint8_t level = 15; level <= 17; ++level) {
            WorkMoment = Moment{2006, 4, day, 0, 52200};
            Truncate(WorkMoment, TruncateLevel{level});
            int32_t want = weekday < 6 ? 0 : shifts[level - 15][weekday - 6];
            ExpectFields(WorkMoment, {2006, 4, day, want, 52200},
                         "day " + std::to_string(day) + " level " + std::to_string(level));
        }
    }
    // The shifts land on Friday, Friday or Monday, Monday.
    const std::pair<uint8_t, uint8_t> landings[] = {{15, 28}, {16, 28}, {17, 1}};
    for (const auto& [level, friday_or_monday] : landings) {
        WorkMoment = Moment{2006, 4, 29, 0, 52200};
        Truncate(WorkMoment, TruncateLevel{level});
        Normalize(WorkMoment);
        EXPECT_EQ(+WorkMoment.Day, +friday_or_monday) << +level;
        EXPECT_EQ(WorkMoment.Seconds, 52200) << +level;
    }
}

TEST_F(TruncateTest, DayAdjustIsAssignedNotAdded) {
    for (uint8_t level : {uint8_t{7}, uint8_t{8}, uint8_t{11}, uint8_t{12}, uint8_t{15}}) {
        WorkMoment = Sunday;
        WorkMoment.DayAdjust = 40;
        Truncate(WorkMoment, TruncateLevel{level});
        Moment fresh = Sunday;
        std::swap(fresh, WorkMoment);
        Truncate(WorkMoment, TruncateLevel{level});
        EXPECT_EQ(fresh.DayAdjust, WorkMoment.DayAdjust) << +level;
    }
    // Levels that set no DayAdjust leave it as it was.
    WorkMoment = Sunday;
    WorkMoment.DayAdjust = 40;
    Truncate(WorkMoment, TruncateLevel::Day);
    EXPECT_EQ(WorkMoment.DayAdjust, 40);
}

TEST_F(TruncateTest, QuarterOfMonthZeroStops) {
    WorkMoment = Moment{2006, 0, 15, 0, 0};
    EXPECT_EQ(StopCode([] { Truncate(WorkMoment, TruncateLevel::Quarter); }), 215);
    EXPECT_EQ(Fake().Out, "Runtime error 215 at Truncate.\n");
}

// "Z" as a command word, so that the normalisation applies what Truncate left,
// on moments at the ends of the calendar.
TEST_F(TruncateTest, CommandAtTheEndsOfTheCalendar) {
    struct Case {
        Moment Start;
        const char* Word;
        int Stop;  // -1: the moment below
        Fields Want;
        const char* Where;
    };
    const Case cases[] = {
        // 32767-12-31 is a Sunday of ISO week 52.
        {{32767, 12, 31, 0, 3600}, "Z7", -1, {32767, 12, 25, 0, 0}, ""},
        {{32767, 12, 31, 0, 3600}, "Z8", -1, {32767, 1, 2, 0, 0}, ""},
        {{32767, 12, 31, 0, 3600}, "Z11", -1, {32767, 12, 28, 0, 0}, ""},
        {{32767, 12, 31, 0, 3600}, "Z12", -1, {32767, 12, 6, 0, 0}, ""},
        {{32767, 12, 31, 0, 3600}, "Z13", -1, {32767, 4, 6, 0, 0}, ""},
        {{32767, 12, 31, 0, 3600}, "Z15", -1, {32767, 12, 29, 0, 3600}, ""},
        // 1 to 5 March take February's length by the Gregorian rule.
        {{1800, 3, 3, 0, 3600}, "Z12", -1, {1800, 2, 6, 0, 0}, ""},
        {{2000, 3, 3, 0, 3600}, "Z12", -1, {2000, 2, 6, 0, 0}, ""},
        {{0, 3, 5, 0, 3600}, "Z12", -1, {0, 2, 6, 0, 0}, ""},
        {{-32000, 4, 10, 0, 3600}, "Z13", -1, {-32000, 4, 6, 0, 0}, ""},
        // The tax year before the first year of the calendar.
        {{-32000, 4, 5, 0, 3600}, "Z13", 201, {}, "YMDToMJD"},
        {{-32000, 4, 5, 0, 3600}, "Z11", 201, {}, "YMDToMJD"},
        // January and February of -32000 lie before the calendar.
        {{-32000, 3, 15, 0, 3600}, "Z14", 201, {}, "YMDToMJD"},
        {{-32000, 6, 1, 0, 3600}, "Z5", 201, {}, "YMDToMJD"},
        // Week dates are not kept before 4714 BC.
        {{-32000, 6, 1, 0, 3600}, "Z7", 201, {}, "ISOWeekOf"},
        {{-32000, 6, 3, 0, 3600}, "Z15", 201, {}, "ISOWeekOf"},
    };
    for (const auto& c : cases) {
        ResetFake();
        WorkMoment = c.Start;
        std::string what = std::string(c.Word) + " on " + std::to_string(c.Start.Year);
        EXPECT_EQ(StopCode([&] { DoCommand(c.Word); }), c.Stop) << what;
        if (c.Stop < 0)
            ExpectFields(WorkMoment, c.Want, what);
        else
            EXPECT_EQ(Fake().Out, "Runtime error " + std::to_string(c.Stop) + " at " + c.Where + ".\n") << what;
    }
}

}  // namespace
