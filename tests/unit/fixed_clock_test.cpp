// TEMPORAX_NOW, read by the program from the text the platform hands over:
// what it accepts, with the weekday that the clock then gives (the weekdays
// come from Python's datetime), what it refuses, and every clock reading
// taking the fixed moment.
#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "moment/fixed_clock.h"
#include "moment/moment.h"
#include "moment/rtc.h"

namespace {

// Checks the parser of the fixed moment directly, then the two clock readers that go through it,
// LoadNow and ReadRTC. The tests set the text in the fake platform and read the result from
// WorkMoment or, when the program stops, from the stop code and the console text. Both are shared
// state, so the fake is reset before each test and again between stops within one.
class FixedNow : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

TEST_F(FixedNow, ReadsTheMomentAndItsWeekday) {
    struct Row {
        const char* text;
        uint16_t year;
        uint8_t month, day, weekday, hour, minute, second;
    };
    // Weekdays count from Monday as 1, so Saturday 2006-04-29 is 6. The two 1858 rows lie on
    // either side of day 0 of the Modified Julian Day, where the day count turns from negative to
    // zero.
    const Row rows[] = {
        {"1970-01-01T00:00:00", 1970, 1, 1, 4, 0, 0, 0},     {"2006-04-29T12:34:56", 2006, 4, 29, 6, 12, 34, 56},
        {"2000-02-29T23:59:59", 2000, 2, 29, 2, 23, 59, 59}, {"1900-03-01T01:02:03", 1900, 3, 1, 4, 1, 2, 3},
        {"0001-01-01T00:00:00", 1, 1, 1, 1, 0, 0, 0},        {"9999-12-31T23:59:59", 9999, 12, 31, 5, 23, 59, 59},
        {"2024-02-29T08:00:00", 2024, 2, 29, 4, 8, 0, 0},    {"1600-02-29T10:20:30", 1600, 2, 29, 2, 10, 20, 30},
        {"1858-11-16T00:00:00", 1858, 11, 16, 2, 0, 0, 0},   {"1858-11-17T00:00:00", 1858, 11, 17, 3, 0, 0, 0},
        // Year 0 of the proleptic calendar, a leap year, began on a Saturday.
        {"0000-01-01T00:00:00", 0, 1, 1, 6, 0, 0, 0},
    };
    for (const Row& r : rows) {
        DosDate d{};
        DosTime t{};
        ASSERT_TRUE(ParseFixedMoment(TextView(r.text), d, t)) << r.text;
        EXPECT_EQ(d.Year, r.year) << r.text;
        EXPECT_EQ(d.Month, r.month) << r.text;
        EXPECT_EQ(d.Day, r.day) << r.text;
        EXPECT_EQ(d.Weekday, r.weekday) << r.text;
        EXPECT_EQ(t.Hour, r.hour) << r.text;
        EXPECT_EQ(t.Minute, r.minute) << r.text;
        EXPECT_EQ(t.Second, r.second) << r.text;
        EXPECT_EQ(t.Hundredths, 0) << r.text;
    }
}

TEST_F(FixedNow, RefusesEveryOtherText) {
    // Day limits depend on the month and the leap rule: 1900-02-29 is refused, while 1600-02-29
    // and 2000-02-29 are read above. Hour 24 is refused too, although GetDT takes it as the next
    // day's midnight.
    const char* refused[] = {
        "",  "2006-04-29",          "2006-04-29 12:34:56",  "2006-04-29t12:34:56", "2006-04-29T12:34:56Z",
        "2006-04-29T12:34",     "2006-4-29T12:34:56",   " 2006-04-29T12:34:56", "2006/04/29T12:34:56",
        "2006-00-29T12:34:56",  "2006-13-29T12:34:56",  "2006-04-00T12:34:56",  "2006-04-31T12:34:56",
        "1900-02-29T12:34:56",  "2001-02-29T00:00:00",  "2006-04-29T24:00:00",  "2006-04-29T12:60:00",
        "2006-04-29T12:34:60",  "+006-04-29T12:34:56",  "2006-04-29T12:34:5x",  "2006-04-32T00:00:00",
    };
    for (const char* text : refused) {
        DosDate d{};
        DosTime t{};
        EXPECT_FALSE(ParseFixedMoment(TextView(text), d, t)) << '"' << text << '"';
    }
}

TEST_F(FixedNow, EveryReadingIsTheFixedMoment) {
    Fake().FixedClock = "2006-04-29T12:34:56";
    // A platform date unlike the fixed one, so a reading taken from it would show as 1999.
    Fake().Dates = {{1999, 1, 1, 5}};
    LoadNow(WorkMoment);
    EXPECT_EQ(WorkMoment.Year, 2006);
    EXPECT_EQ(WorkMoment.Month, 4);
    EXPECT_EQ(WorkMoment.Day, 29);
    EXPECT_EQ(WorkMoment.Seconds, 12 * 3600 + 34 * 60 + 56);
    // Cleared so that what LoadNow stored cannot satisfy the checks on ReadRTC.
    WorkMoment = Moment{};
    ReadRTC(WorkMoment);
    EXPECT_EQ(WorkMoment.Year, 2006);
    EXPECT_EQ(WorkMoment.Day, 29);
    EXPECT_EQ(WorkMoment.Seconds, 12 * 3600 + 34 * 60 + 56);
    // The platform's clock is never asked.
    EXPECT_EQ(Fake().DateReads + Fake().TimeReads + Fake().RtcDateReads + Fake().RtcTimeReads, 0u);
}

TEST_F(FixedNow, AValueThatIsNoMomentStopsWithItShown) {
    Fake().FixedClock = "2006-4-29";
    EXPECT_EQ(StopCode([] { LoadNow(WorkMoment); }), 14);
    EXPECT_EQ(Fake().Con, " TEMPORAX: TEMPORAX_NOW=\"2006-4-29\" Bad moment (YYYY-MM-DDTHH:MM:SS)\n");
    ResetFake();
    // These 46 characters exceed the 40 that the message shows, so the last six give way to three
    // dots.
    const std::string longer = "0123456789012345678901234567890123456789012345";
    Fake().FixedClock = longer;
    EXPECT_EQ(StopCode([] { ReadRTC(WorkMoment); }), 14);
    EXPECT_EQ(Fake().Con, " TEMPORAX: TEMPORAX_NOW=\"" + longer.substr(0, 40) + "...\" Bad moment (YYYY-MM-DDTHH:MM:SS)\n");
    ResetFake();
    // An empty value still counts as set: it stops the run instead of falling back to the
    // platform's clock.
    Fake().FixedClock = "";
    EXPECT_EQ(StopCode([] { LoadNow(WorkMoment); }), 14);
    EXPECT_EQ(Fake().Con, " TEMPORAX: TEMPORAX_NOW=\"\" Bad moment (YYYY-MM-DDTHH:MM:SS)\n");
}

}  // namespace
