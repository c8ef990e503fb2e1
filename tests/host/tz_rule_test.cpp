// TZ as the program reads it (posix/tz_rule.cpp): what it hands to the C
// library for rules of each form, each field at and beyond its range, and
// malformed strings.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/tz_rule.h"

namespace {

// One input and the answer ReadTzRule must give for it. Completed is nullptr unless Want is
// TzReading::Completed, since the output buffer is compared for that answer alone; a new row of
// that kind needs the whole expected string here, zone names and offsets included.
struct Row {
    const char* Tz;
    TzReading Want;
    const char* Completed;  // the rule handed over, for Completed
};

// Limits come in pairs, the last value taken and the first refused, so a changed bound shows as
// one failing row. A zone's offset goes up to 24 hours with minutes and seconds still free to 59,
// so "ABC-24:59:59" passes and "ABC-25" does not. The time of a change goes to 167 hours either
// way: "/-167:59:59" passes, "/-168" does not. Days written with J run from 1 to 365, days without
// it from 0 to 365. Form counts as well as value: "ABC005" is Bad although 5 is in range. A new
// row belongs in the group whose answer it shares.
const Row Rows[] = {
    // Complete rules, each field at the ends of its range.
    {"UTC0", TzReading::AsGiven, nullptr},
    {"EST5", TzReading::AsGiven, nullptr},
    {"EST+5", TzReading::AsGiven, nullptr},
    {"ABC-24:59:59", TzReading::AsGiven, nullptr},
    {"ABC24", TzReading::AsGiven, nullptr},
    {"ABC-0:0:0", TzReading::AsGiven, nullptr},
    {"<+0330>-3:30", TzReading::AsGiven, nullptr},
    {"<UTC-12>12", TzReading::AsGiven, nullptr},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn-1", TzReading::AsGiven, nullptr},
    {"EST5EDT,M3.2.0,M11.1.0", TzReading::AsGiven, nullptr},
    {"CET-1CEST,M3.5.0,M10.5.0/3", TzReading::AsGiven, nullptr},
    {"AAA3BBB2,M1.1.0,M12.5.6", TzReading::AsGiven, nullptr},
    {"AAA3BBB,M01.1.0/0,M12.5.6/24", TzReading::AsGiven, nullptr},
    {"AAA+1BBB,J60/2,J300/-1", TzReading::AsGiven, nullptr},
    {"AAA+1BBB,J1,J365", TzReading::AsGiven, nullptr},
    {"AAA-2BBB-3,60/0:30,300/26:15:01", TzReading::AsGiven, nullptr},
    {"AAA-2BBB,0,365", TzReading::AsGiven, nullptr},
    {"AAA3BBB,M3.2.0/167,M11.1.0/-167:59:59", TzReading::AsGiven, nullptr},
    {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", TzReading::AsGiven, nullptr},
    // A summer zone without rules gets the United States' since 2007.
    {"EST5EDT", TzReading::Completed, "EST5EDT,M3.2.0,M11.1.0"},
    {"EST5EDT4", TzReading::Completed, "EST5EDT4,M3.2.0,M11.1.0"},
    {"<+01>-1<+02>-2:30", TzReading::Completed, "<+01>-1<+02>-2:30,M3.2.0,M11.1.0"},
    // A field beyond its range.
    {"ABC-25", TzReading::Bad, nullptr},
    {"ABC-25:70:70", TzReading::Bad, nullptr},
    {"ABC5:60", TzReading::Bad, nullptr},
    {"ABC5:00:60", TzReading::Bad, nullptr},
    {"EST5EDT25", TzReading::Bad, nullptr},
    {"EST5EDT,M0.1.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M13.1.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M65535.1.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.0.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.6.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.7,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,J0,J365", TzReading::Bad, nullptr},
    {"EST5EDT,J1,J366", TzReading::Bad, nullptr},
    {"EST5EDT,0,366", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0/168,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0/-168,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0/65535,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0/2:60,M11.1.0", TzReading::Bad, nullptr},
    // Malformed.
    {"", TzReading::Bad, nullptr},
    {"EST", TzReading::Bad, nullptr},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", TzReading::Bad, nullptr},
    {"AB5", TzReading::Bad, nullptr},
    {"<AB>5", TzReading::Bad, nullptr},
    {"<ABC5", TzReading::Bad, nullptr},
    {"<A_C>5", TzReading::Bad, nullptr},
    {"ABC+-5", TzReading::Bad, nullptr},
    {"ABC--5", TzReading::Bad, nullptr},
    {"ABC5:", TzReading::Bad, nullptr},
    {"ABC5::0", TzReading::Bad, nullptr},
    {"ABC5:0:0:0", TzReading::Bad, nullptr},
    {"ABC005", TzReading::Bad, nullptr},
    {"EST 5", TzReading::Bad, nullptr},
    {"EST5 ", TzReading::Bad, nullptr},
    {"EST5ED", TzReading::Bad, nullptr},
    {"EST5,M3.2.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0,", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M 3. 2. 0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,m3.2.0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3..0,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0/,M11.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0,M11.1.0,M1.1.0", TzReading::Bad, nullptr},
    {"EST5EDT,M3.2.0,M11.1.0x", TzReading::Bad, nullptr},
    {"EST5EDT,J,J365", TzReading::Bad, nullptr},
    {"EST5EDT,1000,J365", TzReading::Bad, nullptr},
    {"Europe/Berlin", TzReading::Bad, nullptr},
};

// The fill with '#' leaves no NUL in the buffer, so a terminated string found there was written by
// this call and not left from an earlier row. For the same reason the text is compared only when
// got is Completed too: after another answer the buffer may hold no end, and EXPECT_STREQ would
// read past it. EXPECT rather than ASSERT lets the loop go on after a failure, and the streamed Tz
// tells which row failed.
TEST(TzRule, ReadsEachFormAndRefusesEachFieldBeyondItsRange) {
    for (const Row& row : Rows) {
        char out[128];
        std::memset(out, '#', sizeof out);
        TzReading got = ReadTzRule(row.Tz, out, sizeof out);
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(row.Want)) << '"' << row.Tz << '"';
        if (row.Want == TzReading::Completed && got == TzReading::Completed) {
            EXPECT_STREQ(out, row.Completed) << '"' << row.Tz << '"';
        }
    }
}

// The two sizes lie on either side of the exact fit: 7 characters of "EST5EDT", 15 of
// ",M3.2.0,M11.1.0" and the NUL make 23. One byte less must give Bad and not a shortened rule,
// which could still read as a valid but different one; 23 must be enough, so a bound that is off
// by one fails in either direction.
TEST(TzRule, ACompletedRuleThatDoesNotFitIsBad) {
    char out[22];  // "EST5EDT,M3.2.0,M11.1.0" needs 23 with its NUL
    EXPECT_EQ(ReadTzRule("EST5EDT", out, sizeof out), TzReading::Bad);
    char room[23];
    EXPECT_EQ(ReadTzRule("EST5EDT", room, sizeof room), TzReading::Completed);
    EXPECT_STREQ(room, "EST5EDT,M3.2.0,M11.1.0");
}

}  // namespace
