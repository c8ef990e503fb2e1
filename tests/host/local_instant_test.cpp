// The instant that the hosted builds pick for a local time that a change of
// offset repeats or skips (emulated/local_instant.cpp).
#include <gtest/gtest.h>

#include "platform/emulated/local_instant.h"

namespace {

// A zone with summer time (+2) from instant Start to instant End, +1 else,
// as Central Europe in 2024: 2024-03-31 01:00 UTC to 2024-10-27 01:00 UTC.
constexpr int64_t Start = 1711846800, End = 1729990800;
bool CentralEurope(int64_t utc, int64_t& offset) {
    offset = utc >= Start && utc < End ? 7200 : 3600;
    return true;
}

// A zone that moved its standard time back by 30 minutes at Start and had
// summer time for a day, 1 hour ahead, from Start + 12 h: three offsets
// within two days.
bool TwoChanges(int64_t utc, int64_t& offset) {
    offset = utc < Start ? 19800 : utc >= Start + 43200 && utc < Start + 129600 ? 21600 : 18000;
    return true;
}

int64_t Instant(LocalOffsetAt zone, int y, int mo, int d, int h, int mi, int s) {
    int64_t utc = 0;
    EXPECT_TRUE(LocalToInstant(LocalFieldsToSeconds(y, mo, d, h, mi, s), zone, utc));
    return utc;
}

TEST(LocalInstant, TheRepeatedHourIsItsFirstInstanceAndTheSkippedOneIsReadBeforeTheChange) {
    // 2024-10-27 02:30 local is 00:30 UTC in summer time and 01:30 in
    // winter time: the first. 01:59:59 and 03:00:00 have one instant each.
    EXPECT_EQ(Instant(CentralEurope, 2024, 10, 27, 2, 30, 0), End - 1800);
    EXPECT_EQ(Instant(CentralEurope, 2024, 10, 27, 2, 0, 0), End - 3600);
    EXPECT_EQ(Instant(CentralEurope, 2024, 10, 27, 1, 59, 59), End - 3601);
    EXPECT_EQ(Instant(CentralEurope, 2024, 10, 27, 3, 0, 0), End + 3600);
    // 2024-03-31 02:30 local does not exist: read at +1, it is 01:30 UTC,
    // which the clock shows as 03:30.
    EXPECT_EQ(Instant(CentralEurope, 2024, 3, 31, 2, 30, 0), Start + 1800);
    EXPECT_EQ(Instant(CentralEurope, 2024, 3, 31, 2, 0, 0), Start);
    EXPECT_EQ(Instant(CentralEurope, 2024, 3, 31, 1, 59, 59), Start - 1);
    EXPECT_EQ(Instant(CentralEurope, 2024, 3, 31, 3, 0, 0), Start);
    EXPECT_EQ(Instant(CentralEurope, 2024, 7, 15, 12, 0, 0), LocalFieldsToSeconds(2024, 7, 15, 10, 0, 0));
}

TEST(LocalInstant, FindsEveryOffsetOfAZoneThatChangedTwiceInTwoDays) {
    // Start (01:00 UTC) is 06:30 local before the change (+5:30) and 06:00
    // after it (+5): 06:00 to 06:29:59 is repeated. Start + 12 h is 18:00,
    // which becomes 19:00 in summer time (+6); Start + 36 h, 19:00 becomes
    // 18:00 again.
    EXPECT_EQ(Instant(TwoChanges, 2024, 3, 31, 6, 15, 0), Start - 900);
    EXPECT_EQ(Instant(TwoChanges, 2024, 3, 31, 6, 45, 0), Start + 2700);
    EXPECT_EQ(Instant(TwoChanges, 2024, 3, 31, 17, 30, 0), Start + 41400);
    EXPECT_EQ(Instant(TwoChanges, 2024, 3, 31, 18, 30, 0), Start + 43200 + 1800);
    EXPECT_EQ(Instant(TwoChanges, 2024, 4, 1, 18, 30, 0), Start + 127800);
    EXPECT_EQ(Instant(TwoChanges, 2024, 4, 1, 19, 30, 0), Start + 135000);
}

bool Failing(int64_t, int64_t&) { return false; }

TEST(LocalInstant, ATimeTheSystemCannotConvertIsNoInstant) {
    int64_t utc = 0;
    EXPECT_FALSE(LocalToInstant(LocalFieldsToSeconds(2024, 1, 1, 0, 0, 0), Failing, utc));
}

TEST(LocalInstant, CountsDaysAsTheCivilCalendar) {
    EXPECT_EQ(LocalFieldsToSeconds(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(LocalFieldsToSeconds(1980, 1, 1, 0, 0, 0), 315532800);
    EXPECT_EQ(LocalFieldsToSeconds(2000, 2, 29, 23, 59, 59), 951868799);
    EXPECT_EQ(LocalFieldsToSeconds(2107, 12, 31, 23, 59, 58), 4354819198);
}

}  // namespace
