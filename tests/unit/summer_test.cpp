// The zone offset with the summer-time rule, through the command "U": both
// variants around their changes, the year boundary, the trace line and the
// overflow stops. The changes of 2006 are those of the EU rule (last Sundays of
// March and October, 26 March and 29 October, at 01:00 Greenwich time) and of
// the US rule of 1987..2006 (first Sunday of April, 2 April, and last Sunday of
// October at 02:00 local), as `ncal 3 2006`, `ncal 4 2006` and `ncal 10 2006`
// show them.
#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "fake_platform.h"
#include "interp/program.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"

namespace {

constexpr int32_t Hms(int32_t h, int32_t m, int32_t s) { return (h * 60 + m) * 60 + s; }

struct Shift {
    bool Variant;
    const char* Word;
    int16_t Year;
    uint8_t Month, Day;
    int32_t Seconds;
    // After the command:
    int16_t ToYear;
    uint8_t ToMonth, ToDay;
    int32_t ToSeconds;
    uint8_t Summer;
};

class Summer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        LoadNow(WorkMoment);
    }
};

TEST_F(Summer, BothVariantsAroundTheChanges) {
    const Shift cases[] = {
        // Off, n = 0: summer from 01:00 on 26 March to 02:00 on 29 October.
        {false, "U0", 2006, 3, 26, Hms(0, 59, 59), 2006, 3, 26, Hms(0, 59, 59), 0},
        {false, "U0", 2006, 3, 26, Hms(1, 0, 0), 2006, 3, 26, Hms(0, 0, 0), 1},
        {false, "U0", 2006, 10, 29, Hms(1, 59, 59), 2006, 10, 29, Hms(0, 59, 59), 1},
        {false, "U0", 2006, 10, 29, Hms(2, 0, 0), 2006, 10, 29, Hms(2, 0, 0), 0},
        {false, "U0", 2006, 7, 1, Hms(12, 0, 0), 2006, 7, 1, Hms(11, 0, 0), 1},
        {false, "U", 2006, 7, 1, Hms(12, 0, 0), 2006, 7, 1, Hms(11, 0, 0), 1},
        // Off, n = 1: the moment less an hour is tested.
        {false, "U1", 2006, 3, 26, Hms(1, 59, 59), 2006, 3, 26, Hms(0, 59, 59), 0},
        {false, "U1", 2006, 3, 26, Hms(2, 0, 0), 2006, 3, 26, Hms(0, 0, 0), 1},
        {false, "U1", 2006, 10, 29, Hms(2, 59, 59), 2006, 10, 29, Hms(0, 59, 59), 1},
        {false, "U1", 2006, 10, 29, Hms(3, 0, 0), 2006, 10, 29, Hms(2, 0, 0), 0},
        // Off, n = 1 across the new year: the thresholds of 2005 decide.
        {false, "U1", 2006, 1, 1, Hms(0, 30, 0), 2005, 12, 31, Hms(23, 30, 0), 0},
        // Off, n = -5 moves forward into the next day, which is tested.
        {false, "U-5", 2006, 3, 25, Hms(19, 0, 0), 2006, 3, 26, Hms(0, 0, 0), 0},
        {false, "U-5", 2006, 3, 25, Hms(20, 0, 0), 2006, 3, 26, Hms(1, 0, 0) - 3600, 1},
        // On, n = -5: the moment before the offset is tested, summer from 02:00
        // on 2 April; the seconds are normalised after the command.
        {true, "U-5", 2006, 4, 1, Hms(12, 0, 0), 2006, 4, 1, Hms(17, 0, 0), 0},
        {true, "U-5", 2006, 4, 2, Hms(1, 59, 59), 2006, 4, 2, Hms(6, 59, 59), 0},
        {true, "U-5", 2006, 4, 2, Hms(2, 0, 0), 2006, 4, 2, Hms(6, 0, 0), 1},
        {true, "U-5", 2006, 10, 29, Hms(1, 59, 59), 2006, 10, 29, Hms(5, 59, 59), 1},
        {true, "U-5", 2006, 10, 29, Hms(2, 0, 0), 2006, 10, 29, Hms(7, 0, 0), 0},
        {true, "U-5", 2006, 12, 31, Hms(20, 0, 0), 2007, 1, 1, Hms(1, 0, 0), 0},
        // On, year 2001, whose first Sunday of April is 1 April.
        {true, "U-5", 2001, 4, 1, Hms(1, 0, 0), 2001, 4, 1, Hms(6, 0, 0), 0},
        {true, "U-5", 2001, 4, 1, Hms(2, 0, 0), 2001, 4, 1, Hms(6, 0, 0), 1},
        // On, the last Sunday of March itself (26 March 2006) is still winter.
        {true, "U0", 2006, 3, 26, Hms(12, 0, 0), 2006, 3, 26, Hms(12, 0, 0), 0},
        // On, summer time taking the moment back over midnight.
        {true, "U1", 2006, 7, 1, Hms(1, 0, 0), 2006, 6, 30, Hms(23, 0, 0), 1},
    };
    for (const Shift& c : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        Settings.SummerVariant = c.Variant;
        WorkMoment = Moment{c.Year, c.Month, c.Day, 0, c.Seconds};
        DoCommand(c.Word);
        std::string what = std::string(c.Variant ? "A1 " : "") + c.Word + " on " + std::to_string(c.Year) + "-" +
                           std::to_string(c.Month) + "-" + std::to_string(c.Day) + " " + std::to_string(c.Seconds);
        EXPECT_EQ(WorkMoment.Year, c.ToYear) << what;
        EXPECT_EQ(WorkMoment.Month, c.ToMonth) << what;
        EXPECT_EQ(WorkMoment.Day, c.ToDay) << what;
        EXPECT_EQ(WorkMoment.Seconds, c.ToSeconds) << what;
        EXPECT_EQ(SummerOn, c.Summer) << what;
        EXPECT_EQ(Fake().Con, "") << what;
    }
}

TEST_F(Summer, HourKey) {
    // 32 day slots a month; minutes and seconds do not count.
    EXPECT_EQ(SummerKey(Moment{2006, 3, 26, 0, Hms(1, 59, 59)}), (3 * 32 + 26) * 24 + 1);
    EXPECT_EQ(SummerKey(Moment{2006, 12, 31, 0, Hms(23, 59, 59)}), (12 * 32 + 31) * 24 + 23);
}

TEST_F(Summer, TraceLineAndTheResultKept) {
    Settings.Trace = true;
    WorkMoment = Moment{2006, 7, 1, 0, Hms(12, 0, 0)};
    DoCommand("U0");
    EXPECT_EQ(Fake().Con, " TEMPORAX: Summer=TRUE\n TEMPORAX:  2006 7 1, 39600\n");
    // SummerOn stays until the next "U".
    Fake().Con.clear();
    DoCommand("D200");
    EXPECT_EQ(SummerOn, 1);
    DoCommand("U0");
    EXPECT_EQ(SummerOn, 0);
    EXPECT_EQ(Fake().Con, " TEMPORAX:  2005 12 13, 39600\n TEMPORAX: Summer=FALSE\n TEMPORAX:  2005 12 13, 39600\n");
}

TEST_F(Summer, HugeOffsetsStop) {
    // 596524 hours leave 32 bits as seconds.
    EXPECT_EQ(StopCode([] { DoCommand("U596524"); }), 215);
    EXPECT_EQ(Fake().Out, "Runtime error 215 at CmdZone.\n");
    EXPECT_EQ(StopCode([] { DoCommand("U-596525"); }), 215);
    // 596523 hours fit, but taken from the seconds of the day they overflow
    // in one direction; in the other the moment goes back about 68 years.
    for (bool variant : {false, true}) {
        ResetFake();
        LoadNow(WorkMoment);
        Settings.SummerVariant = variant;
        EXPECT_EQ(StopCode([] { DoCommand("U-596523"); }), 215) << variant;
        EXPECT_EQ(Fake().Out, "Runtime error 215 at SummerRule.\n") << variant;
    }
    ResetFake();
    LoadNow(WorkMoment);
    DoCommand("U596523");
    // 2006-04-29 12:34:56 less 2147482800 seconds is 1938-04-11 09:34:56, in
    // summer by the rule: 08:34:56.
    EXPECT_EQ(WorkMoment.Year, 1938);
    EXPECT_EQ(WorkMoment.Month, 4);
    EXPECT_EQ(WorkMoment.Day, 11);
    EXPECT_EQ(WorkMoment.Seconds, Hms(8, 34, 56));
    EXPECT_EQ(SummerOn, 1);
}

}  // namespace
