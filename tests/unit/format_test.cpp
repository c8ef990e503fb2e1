// The output forms for the moment 2006-04-29 12:34:56 (a Saturday) in the three
// bases, the separators, the cuts, the zone names, the random forms and every
// stop. Expected values come from Python's datetime (date.isocalendar,
// toordinal + 1721425 for the Julian Day, timetuple().tm_yday) and GNU date
// (date -u -d '2006-04-29 12:34:56' +%s), written in the base by hand.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "base/settings.h"
#include "fake_platform.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"
#include "text/format.h"
#include "text/random.h"

namespace {

void SetMoment(int16_t y, uint8_t m, uint8_t d, int h, int mi, int s) {
    WorkMoment.Year = y;
    WorkMoment.Month = m;
    WorkMoment.Day = d;
    WorkMoment.DayAdjust = 0;
    WorkMoment.Seconds = (h * 60 + mi) * 60 + s;
}

class Format : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        SetMoment(2006, 4, 29, 12, 34, 56);
    }
};

std::string Formatted() {
    FormatText t = FormatMoment(WorkMoment, Settings, SummerOn);
    return std::string(t.Data(), t.Size());
}

struct FormCase {
    uint16_t Flags;
    const char* Expected;
};

void CheckTable(uint16_t base, const FormCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Settings.Base = base;
        Settings.FormFlags = cases[i].Flags;
        EXPECT_EQ(Formatted(), cases[i].Expected) << "base " << base << " FormFlags " << cases[i].Flags;
    }
}

TEST_F(Format, FlagsInBase10) {
    const FormCase cases[] = {
        {0, "2006-04-29T12:34:56"},
        {FormDateOnly, "2006-04-29"},
        {FormTimeOnly, "12:34:56"},
        {FormDateOnly | FormTimeOnly, ""},
        {FormIsoWeek, "2006-17-06T12:34:56"},
        {FormDayNumber, "0002453855T12:34:56"},
        {FormUnix, "1146314096"},
        {FormTaxWeek, "2006-04-03T12:34:56"},
        {FormTaxMonth, "2006-01-24T12:34:56"},
        {FormOrdinal, "2006-119T12:34:56"},
        {FormText, "Sat, 29 Apr 2006 12:34:56 GMT"},
        {FormText | FormDateOnly, "Sat, 29 Apr 2006  GMT"},
        {FormText | FormTimeOnly, " 12:34:56 GMT"},
        {FormQuarter, "2006-2-29 2Q06 2Q2006 T12:34:56"},
        {FormDaySeconds, "2006-04-29T45296"},
        {FormDaySeconds | FormTimeOnly, "0000045296"},
        {FormDayMonthYear, "29-04-2006T12:34:56"},
        {0x2000, "2006-04-29T12:34:56"},
        {0x4000, "2006-04-29T12:34:56"},
        {FormDayNumber | FormDateOnly, "0002453855"},
        // The day number ignores the shown date; the time part follows as usual.
        {FormDayNumber | FormIsoWeek | FormDaySeconds, "0002453855T45296"},
        // Of the shown dates tax week wins, then tax month, then ISO week.
        {FormTaxWeek | FormTaxMonth | FormIsoWeek, "2006-04-03T12:34:56"},
        {FormTaxMonth | FormIsoWeek, "2006-01-24T12:34:56"},
        {FormDayMonthYear | FormIsoWeek, "06-17-2006T12:34:56"},
        // The day of the year comes from the moment's own date.
        {FormOrdinal | FormTaxMonth, "2006-119T12:34:56"},
        // Text wins over the other date orders, quarter over ordinal.
        {FormText | FormQuarter | FormOrdinal | FormDayMonthYear, "Sat, 29 Apr 2006 12:34:56 GMT"},
        {FormQuarter | FormOrdinal | FormDayMonthYear, "2006-2-29 2Q06 2Q2006 T12:34:56"},
        {FormOrdinal | FormDayMonthYear, "2006-119T12:34:56"},
        {FormQuarter | FormDateOnly, "2006-2-29 2Q06 2Q2006 "},
        // A tax-month date as text: the 24th of tax month 1 read as 24 January.
        {FormText | FormTaxMonth, "Tue, 24 Jan 2006 12:34:56 GMT"},
        {FormUnix | FormText | FormIsoWeek, "1146314096"},
    };
    CheckTable(10, cases, std::size(cases));
}

TEST_F(Format, FlagsInBases16And36) {
    // Every digit follows the base, the quarter digit excepted, which stays
    // decimal; separators and names never change.
    const struct {
        uint16_t Flags;
        const char *Base16, *Base36;
    } cases[] = {
        {0, "07D6-04-1DT0C:22:38", "01JQ-04-0TT0C:0Y:1K"},
        {FormDateOnly, "07D6-04-1D", "01JQ-04-0T"},
        {FormTimeOnly, "0C:22:38", "0C:0Y:1K"},
        {FormDateOnly | FormTimeOnly, "", ""},
        {FormIsoWeek, "07D6-11-06T0C:22:38", "01JQ-0H-06T0C:0Y:1K"},
        {FormDayNumber, "0025715FT0C:22:38", "01GLENT0C:0Y:1K"},
        {FormUnix, "44535D70", "IYHHM8"},
        {FormTaxWeek, "07D6-04-03T0C:22:38", "01JQ-04-03T0C:0Y:1K"},
        {FormTaxMonth, "07D6-01-18T0C:22:38", "01JQ-01-0OT0C:0Y:1K"},
        {FormOrdinal, "07D6-077T0C:22:38", "01JQ-03BT0C:0Y:1K"},
        {FormText, "Sat, 1D Apr 07D6 0C:22:38 GMT", "Sat, 0T Apr 01JQ 0C:0Y:1K GMT"},
        {FormText | FormDateOnly, "Sat, 1D Apr 07D6  GMT", "Sat, 0T Apr 01JQ  GMT"},
        // The quarter digit stays decimal; the day of the quarter and the years follow the base.
        {FormQuarter, "07D6-2-1D 2Q06 2Q07D6 T0C:22:38", "01JQ-2-0T 2Q06 2Q01JQ T0C:0Y:1K"},
        {FormDaySeconds, "07D6-04-1DT0B0F0", "01JQ-04-0TT00YY8"},
        {FormDaySeconds | FormTimeOnly, "0000B0F0", "000YY8"},
        {FormDayMonthYear, "1D-04-07D6T0C:22:38", "0T-04-01JQT0C:0Y:1K"},
        {0x2000, "07D6-04-1DT0C:22:38", "01JQ-04-0TT0C:0Y:1K"},
    };
    for (const auto& c : cases) {
        Settings.FormFlags = c.Flags;
        Settings.Base = 16;
        EXPECT_EQ(Formatted(), c.Base16) << "base 16 FormFlags " << c.Flags;
        Settings.Base = 36;
        EXPECT_EQ(Formatted(), c.Base36) << "base 36 FormFlags " << c.Flags;
    }
}

TEST_F(Format, WidthsDoNotCarryOver) {
    // The numeric forms are as wide as 2147483647 in the base, the seconds of
    // the day after a date 5: each text has its own width whatever came
    // before it, in any order of forms.
    struct {
        uint16_t Base, Flags;
        const char* Expected;
    } cases[] = {
        {10, FormDaySeconds, "2006-04-29T45296"},
        {10, FormDaySeconds | FormTimeOnly, "0000045296"},
        {10, FormDaySeconds, "2006-04-29T45296"},
        {16, FormDayNumber | FormDaySeconds, "0025715FT0B0F0"},
        {16, FormUnix, "44535D70"},
        {36, FormDaySeconds | FormTimeOnly, "000YY8"},
        {36, FormDayNumber | FormDaySeconds, "01GLENT00YY8"},
        {10, FormDayNumber | FormDaySeconds | FormTimeOnly, "0000045296"},
        {10, FormUnix, "1146314096"},
    };
    for (const auto& c : cases) {
        Settings.Base = c.Base;
        Settings.FormFlags = c.Flags;
        EXPECT_EQ(Formatted(), c.Expected) << c.Base << " " << c.Flags;
    }
}

TEST_F(Format, Separators) {
    struct {
        const char *Date, *DateTime, *Time;
        uint16_t Flags;
        const char* Expected;
    } cases[] = {
        {"", "T", ":", 0, "20060429T12:34:56"},
        {"-", "", ":", 0, "2006-04-2912:34:56"},
        {"-", "T", "", 0, "2006-04-29T123456"},
        {"", "", "", 0, "20060429123456"},
        {"/", " ", ".", FormDayMonthYear, "29/04/2006 12.34.56"},
        {"", "T", ":", FormQuarter, "2006229 2Q06 2Q2006 T12:34:56"},
        {"", "T", ":", FormOrdinal, "2006119T12:34:56"},
        {".", "_", ":", FormIsoWeek, "2006.17.06_12:34:56"},
        // The text form has its own spaces; only the time separator follows the setting.
        {"/", "_", ".", FormText, "Sat, 29 Apr 2006 12.34.56 GMT"},
        {"/", "_", "", FormText, "Sat, 29 Apr 2006 123456 GMT"},
        {"/", "_", ".", FormDayNumber, "0002453855_12.34.56"},
        {"/", "_", ".", FormDaySeconds, "2006/04/29_45296"},
        {"/", "_", ".", FormDateOnly, "2006/04/29"},
        {"/", "_", ".", FormTimeOnly, "12.34.56"},
    };
    for (const auto& c : cases) {
        Settings.SepDate = Text<1>(c.Date);
        Settings.SepDateTime = Text<1>(c.DateTime);
        Settings.SepTime = Text<1>(c.Time);
        Settings.FormFlags = c.Flags;
        EXPECT_EQ(Formatted(), c.Expected) << "'" << c.Date << "' '" << c.DateTime << "' '" << c.Time << "' "
                                           << c.Flags;
    }
}

TEST_F(Format, Cuts) {
    struct {
        int16_t Y;
        uint8_t M, D;
        int H, Mi, S;
        uint16_t Flags;
        uint8_t From, Len;
        const char* Expected;
    } cases[] = {
        {2006, 4, 29, 12, 34, 56, 0, 12, 8, "12:34:56"},
        {2006, 4, 29, 12, 34, 56, 0, 0, 4, "2006"},
        {2006, 4, 29, 12, 34, 56, 0, 1, 4, "2006"},
        {2006, 4, 29, 12, 34, 56, 0, 6, 5, "04-29"},
        {2006, 4, 29, 12, 34, 56, 0, 19, 255, "6"},
        {2006, 4, 29, 12, 34, 56, 0, 20, 255, ""},
        {2006, 4, 29, 12, 34, 56, 0, 255, 255, ""},
        {2006, 4, 29, 12, 34, 56, 0, 1, 0, ""},
        {2006, 4, 29, 12, 34, 56, FormText, 27, 3, "GMT"},
        // The sign stays in front, whatever the cut.
        {1858, 11, 18, 1, 0, 0, FormSigned, 1, 255, "+0000090000"},
        {1858, 11, 18, 1, 0, 0, FormSigned, 5, 255, "+090000"},
        {1858, 11, 18, 1, 0, 0, FormSigned, 5, 2, "+09"},
        {1858, 11, 18, 1, 0, 0, FormSigned, 1, 0, "+"},
        {1858, 11, 18, 1, 0, 0, FormSigned, 11, 255, "+"},
        {1858, 11, 16, 23, 0, 0, FormSigned, 1, 255, "-0000003600"},
        {1858, 11, 16, 23, 0, 0, FormSigned, 7, 255, "-3600"},
    };
    for (const auto& c : cases) {
        SetMoment(c.Y, c.M, c.D, c.H, c.Mi, c.S);
        Settings.FormFlags = c.Flags;
        Settings.CopyFrom = c.From;
        Settings.CopyLen = c.Len;
        EXPECT_EQ(Formatted(), c.Expected) << c.Flags << " from " << +c.From << " len " << +c.Len;
    }
}

TEST_F(Format, ZoneNames) {
    struct {
        const char* Zones;
        uint8_t Summer;
        const char* Expected;
    } cases[] = {
        {"", 0, "Sat, 29 Apr 2006 12:34:56 GMT"},
        {"", 1, "Sat, 29 Apr 2006 12:34:56 GMT"},
        {"GMT  BST", 1, "Sat, 29 Apr 2006 12:34:56 BST"},
        {"GMT  BST", 0, "Sat, 29 Apr 2006 12:34:56 GMT  "},
        {"CET", 0, "Sat, 29 Apr 2006 12:34:56 CET"},
        {"CET", 1, "Sat, 29 Apr 2006 12:34:56 "},
        {"ABCDEFGHIJ", 0, "Sat, 29 Apr 2006 12:34:56 ABCDE"},
        {"ABCDEFGHIJ", 1, "Sat, 29 Apr 2006 12:34:56 FGHIJ"},
        {"UTC+1UTC+2", 1, "Sat, 29 Apr 2006 12:34:56 UTC+2"},
    };
    for (const auto& c : cases) {
        Settings.FormFlags = FormText;
        Settings.ZoneNames = Text<10>(c.Zones);
        SummerOn = c.Summer;
        EXPECT_EQ(Formatted(), c.Expected) << "'" << c.Zones << "' " << +c.Summer;
    }
    // No zone outside the text form.
    Settings.FormFlags = 0;
    EXPECT_EQ(Formatted(), "2006-04-29T12:34:56");
}

// The generator by its definition, to follow the seed.
uint32_t NextSeed(uint32_t s) { return s * 134775813u + 1u; }

TEST_F(Format, RandomForms) {
    struct {
        uint16_t Base, Range, Flags;
        const char* Expected;
        int Draws;
    } cases[] = {
        {10, 0, FormRandom, "9868", 1},
        {16, 0, FormRandom, "FCE3", 2},
        {36, 0, FormRandom, "ZIW", 1},
        {10, 1000, 0, "00986", 1},
        {16, 1000, 0, "003DA", 1},
        {36, 1000, 0, "000RE", 1},
        // A range wins over every bit.
        {10, 1000, 0xFFFF, "00986", 1},
        {10, 65535, FormSigned | FormUnix, "64670", 1},
        {10, 1, 0, "00000", 1},
        // The sign and the seconds win over random digits, which win over Unix time.
        {10, 0, FormRandom | FormUnix, "9868", 1},
        {10, 0, FormRandom | FormText, "9868", 1},
    };
    for (const auto& c : cases) {
        SetRandomSeed(ReadingSeed);
        Settings.Base = c.Base;
        Settings.RandomRange = c.Range;
        Settings.FormFlags = c.Flags;
        EXPECT_EQ(Formatted(), c.Expected) << c.Base << " " << c.Range << " " << c.Flags;
        uint32_t s = ReadingSeed;
        for (int i = 0; i < c.Draws; ++i) s = NextSeed(s);
        EXPECT_EQ(RandomSeed, s) << c.Base << " " << c.Range << " " << c.Flags;
    }
    // The same seed always gives the same texts: 9868, 8884, 670.
    Settings.Base = 10;
    Settings.RandomRange = 0;
    Settings.FormFlags = FormRandom;
    SetRandomSeed(ReadingSeed);
    EXPECT_EQ(Formatted(), "9868");
    EXPECT_EQ(Formatted(), "8884");
    EXPECT_EQ(Formatted(), "0670");
    // The cut applies to random texts too.
    SetRandomSeed(ReadingSeed);
    Settings.CopyFrom = 3;
    EXPECT_EQ(Formatted(), "68");

    // FormSigned draws nothing.
    Settings.CopyFrom = 1;
    SetRandomSeed(ReadingSeed);
    Settings.FormFlags = FormSigned | FormRandom | FormUnix;
    SetMoment(1858, 11, 18, 1, 0, 0);
    EXPECT_EQ(Formatted(), "+0000090000");
    EXPECT_EQ(RandomSeed, ReadingSeed);
}

TEST_F(Format, RandomGenerator) {
    // Python: seed = (seed * 134775813 + 1) % 2**32; (seed * n) >> 32.
    struct {
        uint32_t Seed;
        std::vector<uint16_t> Ranges, Draws;
        uint32_t After;
    } cases[] = {
        {0x87654321u, {10000, 10000, 10000}, {9868, 8884, 670}, 287809340u},
        {0u, {0, 1, 65535, 256, 46656}, {0, 0, 56428, 51, 12733}, 1172187917u},
        {0xFFFFFFFFu, {65535, 65535}, {63478, 13219}, 866343917u},
    };
    for (const auto& c : cases) {
        SetRandomSeed(c.Seed);
        for (size_t i = 0; i < c.Ranges.size(); ++i) EXPECT_EQ(RandomBelow(c.Ranges[i]), c.Draws[i]) << c.Seed << " " << i;
        EXPECT_EQ(RandomSeed, c.After) << c.Seed;
    }
    // The seed's bytes from the lowest: minute, hour, hundredths, second,
    // as DOS's CX and DX hold the time of day.
    Fake().Times = {{12, 13, 42, 11}};
    SeedFromClock();
    EXPECT_EQ(RandomSeed, 0x2A0B0C0Du);
    Fake().Times = {{23, 59, 59, 99}};
    SeedFromClock();
    EXPECT_EQ(RandomSeed, 0x3B63173Bu);
    // The fixed clock's moment seeds too, its hundredths 0.
    ResetFake();
    Fake().FixedClock = "2006-04-29T12:13:42";
    SeedFromClock();
    EXPECT_EQ(RandomSeed, 0x2A000C0Du);
}

TEST_F(Format, SeedFromTheClockAtTheFirstDraw) {
    // A run seeds from the clock once, at its first draw, and not at all when
    // a text read under FormRandom has set the seed before.
    Fake().Times = {{12, 13, 42, 11}};
    EXPECT_EQ(Fake().TimeReads, 0u);
    EXPECT_EQ(RandomBelow(10000), 3001);
    EXPECT_EQ(RandomBelow(10000), 3832);
    EXPECT_EQ(Fake().TimeReads, 1u);

    ResetFake();
    SetRandomSeed(ReadingSeed);
    EXPECT_EQ(RandomBelow(10000), 9868);
    EXPECT_EQ(Fake().TimeReads, 0u);
}

struct StopCase {
    int16_t Y;
    uint8_t M, D;
    int H, Mi, S;
    uint16_t Flags;
    int Code;
    const char* Expected;  // the text, or for a stop what reaches the console and standard output
};

// Each case from a fresh run: its text, or its stop's code and lines.
void ExpectStopCases(std::span<const StopCase> cases) {
    for (const auto& c : cases) {
        ResetFake();
        SetMoment(c.Y, c.M, c.D, c.H, c.Mi, c.S);
        Settings.FormFlags = c.Flags;
        std::string text;
        int code = StopCode([&] { text = Formatted(); });
        EXPECT_EQ(code, c.Code) << c.Y << "-" << +c.M << "-" << +c.D << " " << c.Flags;
        EXPECT_EQ(code == -1 ? text : Fake().Out + Fake().Con, c.Expected) << c.Y << "-" << +c.M << "-" << +c.D;
    }
}

TEST_F(Format, CountsAtTheirLimits) {
    const StopCase cases[] = {
        {2006, 4, 29, 12, 34, 56, FormSigned, 215, "Runtime error 215 at FormatMoment.\n"},
        {1926, 12, 6, 3, 14, 7, FormSigned, -1, "+2147483647"},
        {1926, 12, 6, 3, 14, 8, FormSigned, 215, "Runtime error 215 at FormatMoment.\n"},
        {1790, 10, 29, 0, 0, 0, FormSigned, -1, "-2147472000"},
        // The product of the day alone leaves 32 bits, whatever the seconds.
        {1790, 10, 28, 23, 59, 59, FormSigned, 215, "Runtime error 215 at FormatMoment.\n"},
        {1858, 11, 17, 0, 0, 0, FormSigned, -1, "+0000000000"},
        {1858, 11, 16, 23, 59, 59, FormSigned, -1, "-0000000001"},
        {2038, 1, 19, 3, 14, 7, FormUnix, -1, "2147483647"},
        {2038, 1, 19, 3, 14, 8, FormUnix, 215, "Runtime error 215 at FormatMoment.\n"},
        {1970, 1, 1, 0, 0, 0, FormUnix, -1, "0000000000"},
        {1969, 12, 31, 23, 59, 59, FormUnix, 1, " TEMPORAX: -1 Out<0 ! **\n"},
        {1901, 12, 14, 0, 0, 0, FormUnix, 1, " TEMPORAX: -2147472000 Out<0 ! **\n"},
        {1901, 12, 13, 23, 59, 59, FormUnix, 215, "Runtime error 215 at FormatMoment.\n"},
        {9999, 12, 31, 23, 59, 59, FormUnix, 215, "Runtime error 215 at FormatMoment.\n"},
    };
    ExpectStopCases(cases);
    // In base 16 the same limits, with the width of the base.
    ResetFake();
    Settings.Base = 16;
    Settings.FormFlags = FormUnix;
    SetMoment(2038, 1, 19, 3, 14, 7);
    EXPECT_EQ(Formatted(), "7FFFFFFF");
    Settings.FormFlags = FormSigned;
    SetMoment(1790, 10, 29, 0, 0, 0);
    EXPECT_EQ(Formatted(), "-7FFFD280");
}

TEST_F(Format, NegativeNumbersAndMonthNames) {
    const StopCase cases[] = {
        // A year below 0 wherever four year digits are written.
        {-1, 6, 15, 0, 0, 0, 0, 1, " TEMPORAX: -1 Out<0 ! **\n"},
        {-5, 6, 15, 0, 0, 0, FormQuarter, 1, " TEMPORAX: -5 Out<0 ! **\n"},
        {-5, 6, 15, 0, 0, 0, FormDayMonthYear, 1, " TEMPORAX: -5 Out<0 ! **\n"},
        {-5, 6, 15, 0, 0, 0, FormText, 1, " TEMPORAX: -5 Out<0 ! **\n"},
        {-5, 6, 15, 0, 0, 0, FormOrdinal, 1, " TEMPORAX: -5 Out<0 ! **\n"},
        // Year 0 is written; its time part alone never needs the year.
        {0, 6, 15, 1, 2, 3, 0, -1, "0000-06-15T01:02:03"},
        {-5, 6, 15, 1, 2, 3, FormTimeOnly, -1, "01:02:03"},
        // The shown year of 1 January 0001 is tax year 0, of 2 January 0001 ISO year 1.
        {1, 1, 1, 0, 0, 0, FormTaxWeek | FormDateOnly, -1, "0000-39-05"},
        // The Julian Day from -4713-11-24 on, negative before it.
        {-4713, 11, 24, 0, 0, 0, FormDayNumber | FormDateOnly, -1, "0000000000"},
        {-4713, 11, 23, 0, 0, 0, FormDayNumber | FormDateOnly, 1, " TEMPORAX: -1 Out<0 ! **\n"},
        // A week number in place of the month name: up to 12 it names a month.
        {2006, 3, 1, 12, 34, 56, FormText | FormIsoWeek, -1, "Sun, 03 Sep 2006 12:34:56 GMT"},
        {2006, 3, 29, 12, 34, 56, FormText | FormIsoWeek, 201, "Runtime error 201 at FormatMoment.\n"},
        {2006, 4, 9, 12, 34, 56, FormText | FormIsoWeek, 201, "Runtime error 201 at FormatMoment.\n"},
        {2006, 4, 29, 12, 34, 56, FormText | FormIsoWeek, 201, "Runtime error 201 at YMDToMJD.\n"},
        {2006, 4, 29, 12, 34, 56, FormText | FormTaxWeek, -1, "Mon, 03 Apr 2006 12:34:56 GMT"},
        {2006, 6, 29, 12, 34, 56, FormText | FormTaxWeek, 201, "Runtime error 201 at FormatMoment.\n"},
        {2006, 12, 29, 12, 34, 56, FormText | FormTaxWeek, 201, "Runtime error 201 at YMDToMJD.\n"},
        {2007, 4, 5, 12, 34, 56, FormText | FormTaxMonth, -1, "Sun, 31 Dec 2006 12:34:56 GMT"},
    };
    ExpectStopCases(cases);
}

}  // namespace
