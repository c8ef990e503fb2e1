// The TEMPORAX_NOW form: what it accepts, with the weekday that the DOS clock
// hands on (the weekdays come from Python's datetime), and what it refuses.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/emulated/fixed_clock.h"

namespace {

// The length comes from strlen, so the final zero byte is not counted and "" arrives as length 0.
bool Parse(const char* text, FixedMoment& out) { return ParseFixedMoment(text, std::strlen(text), out); }

TEST(FixedClock, ReadsTheMomentAndItsWeekday) {
    struct Row {
        const char* text;
        uint16_t year;
        uint8_t month, day, weekday, hour, minute, second;
    };
    // The rows cover both ends of the four-digit years, 0000 and 9999, and the century rule: 1600
    // and 2000 have a February 29. Weekdays run from 1 for Monday to 6 for Saturday; no row falls
    // on a Sunday.
    const Row rows[] = {
        {"1970-01-01T00:00:00", 1970, 1, 1, 4, 0, 0, 0},     {"2006-04-29T12:34:56", 2006, 4, 29, 6, 12, 34, 56},
        {"2000-02-29T23:59:59", 2000, 2, 29, 2, 23, 59, 59}, {"1900-03-01T01:02:03", 1900, 3, 1, 4, 1, 2, 3},
        {"0001-01-01T00:00:00", 1, 1, 1, 1, 0, 0, 0},        {"9999-12-31T23:59:59", 9999, 12, 31, 5, 23, 59, 59},
        {"2024-02-29T08:00:00", 2024, 2, 29, 4, 8, 0, 0},    {"1600-02-29T10:20:30", 1600, 2, 29, 2, 10, 20, 30},
        // Year 0 of the proleptic calendar, a leap year, began on a Saturday.
        {"0000-01-01T00:00:00", 0, 1, 1, 6, 0, 0, 0},
    };
    for (const Row& r : rows) {
        FixedMoment m{};
        // A refused text ends the test here, since the fields of m would then mean nothing.
        ASSERT_TRUE(Parse(r.text, m)) << r.text;
        EXPECT_EQ(m.Year, r.year) << r.text;
        EXPECT_EQ(m.Month, r.month) << r.text;
        EXPECT_EQ(m.Day, r.day) << r.text;
        EXPECT_EQ(m.Weekday, r.weekday) << r.text;
        EXPECT_EQ(m.Hour, r.hour) << r.text;
        EXPECT_EQ(m.Minute, r.minute) << r.text;
        EXPECT_EQ(m.Second, r.second) << r.text;
    }
}

TEST(FixedClock, RefusesEveryOtherText) {
    // The last two texts have the full 19 characters, so a check of the length alone would let
    // them through; 1900-02-29 needs the century rule.
    const char* refused[] = {
        "",  "2006-04-29",          "2006-04-29 12:34:56",  "2006-04-29t12:34:56", "2006-04-29T12:34:56Z",
        "2006-04-29T12:34",     "2006-4-29T12:34:56",   " 2006-04-29T12:34:56", "2006/04/29T12:34:56",
        "2006-00-29T12:34:56",  "2006-13-29T12:34:56",  "2006-04-00T12:34:56",  "2006-04-31T12:34:56",
        "1900-02-29T12:34:56",  "2001-02-29T00:00:00",  "2006-04-29T24:00:00",  "2006-04-29T12:60:00",
        "2006-04-29T12:34:60",  "+006-04-29T12:34:56",  "2006-04-29T12:34:5x",
    };
    for (const char* text : refused) {
        FixedMoment m{};
        EXPECT_FALSE(Parse(text, m)) << '"' << text << '"';
    }
}

TEST(FixedClock, TheMessageShowsTheValueCut) {
    char line[128];
    // The result is the message's length, and the string is built from it, not from a zero byte.
    size_t n = FixedClockMessage("2006-4-29", 9, line, sizeof line);
    EXPECT_EQ(std::string(line, n), " TEMPORAX: TEMPORAX_NOW=\"2006-4-29\" Bad moment (YYYY-MM-DDTHH:MM:SS)");
    // These 46 characters are cut to the first 40, with the dots inside the closing quote; the
    // whole message is 102 characters and fits in line.
    const char* longer = "0123456789012345678901234567890123456789012345";
    n = FixedClockMessage(longer, std::strlen(longer), line, sizeof line);
    EXPECT_EQ(std::string(line, n), std::string(" TEMPORAX: TEMPORAX_NOW=\"") + std::string(longer, 40) +
                                         "...\" Bad moment (YYYY-MM-DDTHH:MM:SS)");
}

}  // namespace
