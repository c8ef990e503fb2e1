// Reading a moment from a date-time text: the command "T" through the whole
// word frame (so the moment is seen after the normalisation that follows), and
// GetDT itself where a text holds spaces or a stop must show the fields stored
// before it. Expected dates come from Python's datetime (date.fromisocalendar,
// date + timedelta, date(1, 1, 1) + timedelta) and GNU date (date -u -d @N).
#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "fake_platform.h"
#include "interp/program.h"
#include "moment/moment.h"
#include "text/format.h"
#include "text/getdt.h"
#include "text/random.h"

namespace {

class ReadText : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        LoadNow(WorkMoment);  // 2006-04-29 12:34:56 from the fake clock
    }
};

void ExpectMoment(int16_t y, uint8_t m, uint8_t d, int32_t s, const std::string& what) {
    EXPECT_EQ(WorkMoment.Year, y) << what;
    EXPECT_EQ(WorkMoment.Month, m) << what;
    EXPECT_EQ(WorkMoment.Day, d) << what;
    EXPECT_EQ(WorkMoment.Seconds, s) << what;
    EXPECT_EQ(WorkMoment.DayAdjust, 0) << what;
}

constexpr int32_t Hms(int32_t h, int32_t m, int32_t s) { return (h * 60 + m) * 60 + s; }

struct Reading {
    uint16_t Base;
    uint16_t Flags;
    const char* Text;
    int16_t Year;
    uint8_t Month, Day;
    int32_t Seconds;
};

TEST_F(ReadText, TextsGiveMoments) {
    const Reading cases[] = {
        // The calendar form, whole and in part; fields not given keep the reset.
        {10, 0, "2006-04-29T12:34:56", 2006, 4, 29, Hms(12, 34, 56)},
        {10, 0, "2006-04-29", 2006, 4, 29, 0},
        {10, 0, "2006", 2006, 1, 1, 0},
        {10, 0, "2006-04-29T12", 2006, 4, 29, Hms(12, 0, 0)},
        {10, 0, "abc", 1, 1, 1, 0},
        {10, 0, "", 1, 1, 1, 0},
        {10, 0, "32767", 32767, 1, 1, 0},
        // Runs of separators count as one; a minus sign only separates.
        {10, 0, "2006--04", 2006, 4, 1, 0},
        {10, 0, "--2006/04//", 2006, 4, 1, 0},
        {10, 0, "-2006", 2006, 1, 1, 0},
        // Months, days and hours beyond the calendar are left to the normalisation.
        {10, 0, "2006-13-01", 2007, 1, 1, 0},
        {10, 0, "2006-01-40", 2006, 2, 9, 0},
        {10, 0, "2006-02-00", 2006, 1, 31, 0},
        {10, 0, "2006-04-29T24:00:00", 2006, 4, 30, 0},
        {10, 0, "2006-04-29T00:00:86400", 2006, 4, 30, 0},
        // Bits that only shape output read as the calendar form.
        {10, FormSigned | FormText | FormQuarter | FormDaySeconds | FormDateOnly | 0x6000, "2006-04-29T12:34:56",
         2006, 4, 29, Hms(12, 34, 56)},
        // Time only: the first run is the hours (field 4), on 0001-01-01.
        {10, FormTimeOnly, "12:34:56", 1, 1, 1, Hms(12, 34, 56)},
        {10, FormTimeOnly, "25", 1, 1, 2, Hms(1, 0, 0)},
        {10, FormTimeOnly | FormOrdinal | FormDayMonthYear, "12:34", 1, 1, 1, Hms(12, 34, 0)},
        // Day, month, year.
        {10, FormDayMonthYear, "29/04/2006 12:34", 2006, 4, 29, Hms(12, 34, 0)},
        {10, FormDayMonthYear, "29", 1, 1, 29, 0},
        // Ordinal: the day of the year goes to DayAdjust on day 0 of January, and
        // the next run is the hours, not a day.
        {10, FormOrdinal, "2006-119T12:34:56", 2006, 4, 29, Hms(12, 34, 56)},
        {10, FormOrdinal, "2006-119-12", 2006, 4, 29, Hms(12, 0, 0)},
        {10, FormOrdinal, "2024-366", 2024, 12, 31, 0},
        {10, FormOrdinal, "2023-366", 2024, 1, 1, 0},
        {10, FormOrdinal, "2006-0", 2005, 12, 31, 0},
        {10, FormOrdinal, "2006", 2006, 1, 1, 0},
        // Week and fiscal forms.
        {10, FormIsoWeek, "2006-17-6", 2006, 4, 29, 0},
        {10, FormIsoWeek, "2020-53-7T01", 2021, 1, 3, Hms(1, 0, 0)},
        {10, FormIsoWeek, "2009-1-1", 2008, 12, 29, 0},
        {10, FormTaxWeek, "2006-04-03", 2006, 4, 29, 0},
        {10, FormTaxWeek, "2023-53-2", 2024, 4, 5, 0},
        {10, FormTaxMonth, "2006-01-24", 2006, 4, 29, 0},
        {10, FormTaxMonth, "2023-11-24", 2024, 2, 29, 0},
        // All set conversions apply, each on the result of the one before, ISO
        // week first: 2006-W17-6 is 2006-04-29; tax week 4, day 29 of 2006 is
        // 2006-05-25; tax month 5, day 25 of 2006 is 2006-08-30. The other
        // order would give 2006-02-20.
        {10, FormIsoWeek | FormTaxWeek, "2006-17-6", 2006, 5, 25, 0},
        {10, FormIsoWeek | FormTaxWeek | FormTaxMonth, "2006-17-6", 2006, 8, 30, 0},
        {10, FormTaxWeek | FormTaxMonth, "2006-4-3", 2006, 8, 3, 0},
        // Julian Day Number: only the first field; later ones are month, day and
        // hours: 2006-12-34 56:00 is 2007-01-05 08:00.
        {10, FormDayNumber, "2453855", 2006, 4, 29, 0},
        {10, FormDayNumber, "2453855T12:34:56", 2007, 1, 5, Hms(8, 0, 0)},
        {10, FormDayNumber, "", 1858, 11, 17, 0},
        {10, FormDayNumber, "13689325", 32767, 12, 31, 0},
        {10, FormDayNumber, "0", -4713, 11, 24, 0},
        // Unix time; the reset is 1970-01-01 (GNU date -u -d @N).
        {10, FormUnix, "1146314096", 2006, 4, 29, Hms(12, 34, 56)},
        {10, FormUnix, "2147483647", 2038, 1, 19, Hms(3, 14, 7)},
        {10, FormUnix, "", 1970, 1, 1, 0},
        {10, FormUnix, "86400-2", 1970, 2, 2, 0},
        // Precedence of the first field: Unix, then day number, then random.
        {10, FormUnix | FormDayNumber | FormRandom, "86400", 1970, 1, 2, 0},
        {10, FormDayNumber | FormRandom, "2453855", 2006, 4, 29, 0},
        // Base 16: a to f are digits in either case, T is not.
        {16, 0, "07d6-04-1dT0c:22:38", 2006, 4, 29, Hms(12, 34, 56)},
        {16, 0, "07D6-04-1DT0C:22:38", 2006, 4, 29, Hms(12, 34, 56)},
        {16, FormUnix, "44535D70", 2006, 4, 29, Hms(12, 34, 56)},
        {16, 0, "7fff", 32767, 1, 1, 0},
        // Base 36: every letter is a digit, so only other characters separate.
        {36, 0, "01jq-04-0t/0c:0y:1k", 2006, 4, 29, Hms(12, 34, 56)},
        {36, FormUnix, "IYHHM8", 2006, 4, 29, Hms(12, 34, 56)},
        {36, FormTimeOnly, "0C.0Y.1K", 1, 1, 1, Hms(12, 34, 56)},
    };
    for (const Reading& c : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        Settings.Base = c.Base;
        Settings.FormFlags = c.Flags;
        DoCommand(std::string("T").append(c.Text).c_str());
        ExpectMoment(c.Year, c.Month, c.Day, c.Seconds,
                     "base " + std::to_string(c.Base) + " F" + std::to_string(c.Flags) + " " + c.Text);
        EXPECT_EQ(Fake().Con, "") << c.Text;
    }
}

// Texts of the plain form's 19-character shape (four digits, then five
// pairs, a separator between), which have a reading of their own, and texts
// of 19 characters just off it, or in a base or form that reads the runs
// otherwise, which take the general rule: each gives the fields its runs
// say, before any normalisation, whichever way it is read.
struct ShapedReading {
    uint16_t Base;
    uint16_t Flags;
    std::string Text;
    int16_t Year;
    uint8_t Month, Day;
    int32_t DayAdjust;
    int32_t Seconds;
    uint32_t Seed;  // the random seed afterwards, 0 where the form sets none
    const char* Con;
};

TEST_F(ReadText, NineteenCharacterTexts) {
    const ShapedReading cases[] = {
        // The shape: any digits, any separator but a digit or %.
        {10, 0, "2006-04-29T12:34:56", 2006, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        {10, 0, "0000-00-00T00:00:00", 0, 0, 0, 7, 0, 0, ""},
        {10, 0, "9999-99-99T99:99:99", 9999, 99, 99, 7, Hms(99, 99, 99), 0, ""},
        {10, 0, "1900/01/02 03.04.05", 1900, 1, 2, 7, Hms(3, 4, 5), 0, ""},
        {10, 0, "2006a04b29c12d34e56", 2006, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        {10, 0, "2006\x80" "04\xff" "29\x01" "12\t34;56", 2006, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        // Output-only bits read as the plain form.
        {10, FormText | FormSigned | FormDaySeconds | 0x6000, "1999-12-31T23:59:59", 1999, 12, 31, 7,
         Hms(23, 59, 59), 0, ""},
        // Just off the shape: a digit or a separator out of place, a %.
        {10, 0, "20060-4-29T12:34:56", 20060, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        {10, 0, "2006-04-2 T12:34:56", 2006, 4, 2, 7, Hms(12, 34, 56), 0, ""},
        {10, 0, "2006-04-29T12:34:5.", 2006, 4, 29, 7, Hms(12, 34, 5), 0, ""},
        {10, 0, "2006-04-29T12:3456 ", 2006, 4, 29, 7, Hms(12, 3456, 0), 0, ""},
        {10, 0, "2006-04-29T12:34056", 2006, 4, 29, 7, Hms(12, 34056, 0), 0, ""},
        {10, 0, "2006-04-29T12%34:56", 2006, 4, 29, 7, Hms(12, 34, 56), 0,
         " TEMPORAX: warning: % in GetDT parameter\n"},
        // Other bases: 2006, 29, 12, 34 and 56 in base 16 are 8198, 41, 18, 52 and 86.
        {16, 0, "2006-04-29T12:34:56", 8198, 4, 41, 7, Hms(18, 52, 86), 0, ""},
        // Forms that read the runs otherwise. Unix time counts from
        // 1970-01-01 with the first run; the random form seeds with it.
        {10, FormUnix, "2006-04-29T12:34:56", 1970, 4, 29, 7, 2006 + Hms(12, 34, 56), 0, ""},
        {10, FormRandom, "1999-04-29T12:34:56", 2006, 4, 29, 7, Hms(12, 34, 56), 1999, ""},
        // Julian Day Number 2006 is -4707-05-22 (Hinnant's civil_from_days);
        // the month and the day are the runs after it.
        {10, FormDayNumber, "2006-04-29T12:34:56", -4707, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        // Python: date.fromisocalendar(2006, 17, 6) is 2006-04-29, as are tax
        // week 4 day 3 and tax month 1 day 24 of the tax year 2006.
        {10, FormIsoWeek, "2006-17-06T12:34:56", 2006, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        {10, FormTaxWeek, "2006-04-03T12:34:56", 2006, 4, 29, 7, Hms(12, 34, 56), 0, ""},
        {10, FormTaxMonth, "2006-01-24T12:34:56", 2006, 4, 29, 7, Hms(12, 34, 56), 0, ""},
    };
    for (const ShapedReading& c : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        Moment m = WorkMoment;
        // What is still to add is no field of the text: it stays.
        m.DayAdjust = 7;
        SettingsRecord s;
        s.Base = c.Base;
        s.FormFlags = c.Flags;
        RandomSeed = 0;
        ASSERT_EQ(c.Text.size(), 19u) << c.Text;
        GetDT(TextView(c.Text.data(), 19), m, s);
        const std::string what = "base " + std::to_string(c.Base) + " F" + std::to_string(c.Flags) + " " + c.Text;
        EXPECT_EQ(m.Year, c.Year) << what;
        EXPECT_EQ(m.Month, c.Month) << what;
        EXPECT_EQ(m.Day, c.Day) << what;
        EXPECT_EQ(m.DayAdjust, c.DayAdjust) << what;
        EXPECT_EQ(m.Seconds, c.Seconds) << what;
        EXPECT_EQ(RandomSeed, c.Seed) << what;
        EXPECT_EQ(Fake().Con, c.Con) << what;
    }
}

TEST_F(ReadText, RandomFormSetsTheSeedAndKeepsTheDate) {
    Settings.FormFlags = FormRandom;
    DoCommand("T12345");
    EXPECT_EQ(RandomSeed, 12345u);
    ExpectMoment(2006, 4, 29, 0, "T12345");
    // Without digits the seed stays at the reading seed, 87654321h.
    DoCommand("Txyz");
    EXPECT_EQ(RandomSeed, 0x87654321u);
    // From it the random form draws 9868.
    size_t timeReads = Fake().TimeReads;
    FormatText t = FormatMoment(WorkMoment, Settings, 0);
    EXPECT_EQ(std::string(t.Data(), t.Size()), "9868");
    // The seed the text gave is drawn from: the clock is not asked for one.
    EXPECT_EQ(Fake().TimeReads, timeReads);
    // Later runs are month, day and hours.
    DoCommand("T1-2-3-4");
    EXPECT_EQ(RandomSeed, 1u);
    ExpectMoment(2006, 2, 3, Hms(4, 0, 0), "T1-2-3-4");
}

TEST_F(ReadText, ReadsIntoTheMomentGiven) {
    // The moment and the settings are the caller's: the working moment and
    // the run's settings stay as they are.
    LoadNow(WorkMoment);
    Moment m{1999, 12, 31, 0, 5};
    SettingsRecord s;
    s.Base = 16;
    s.FormFlags = FormDayMonthYear;
    GetDT("1d/05/07d5 0b:22:38", m, s);
    EXPECT_EQ(m.Year, 2005);
    EXPECT_EQ(m.Month, 5);
    EXPECT_EQ(m.Day, 29);
    EXPECT_EQ(m.Seconds, Hms(11, 34, 56));
    ExpectMoment(2006, 4, 29, Hms(12, 34, 56), "working moment untouched");
    EXPECT_EQ(Settings.Base, 10);
}

TEST_F(ReadText, TextIsCutTo32Characters) {
    // The 32nd character is the last digit read: with the cut the month is 5;
    // without it the run would go on to 522222222 and stop with 201.
    std::string text = "2006" + std::string(27, '-') + "5" + std::string(8, '2');
    ASSERT_EQ(text.size(), 40u);
    GetDT(text.c_str(), WorkMoment, Settings);
    EXPECT_EQ(WorkMoment.Year, 2006);
    EXPECT_EQ(WorkMoment.Month, 5);
    EXPECT_EQ(WorkMoment.Day, 1);
    // A run that the cut splits keeps the part before it.
    GetDT("2006-04-29T12:34:56-------------7890", WorkMoment, Settings);
    EXPECT_EQ(WorkMoment.Seconds, Hms(12, 34, 56));
    EXPECT_EQ(Fake().Con, "");
}

TEST_F(ReadText, TraceLineShowsTheCutText) {
    Settings.Trace = true;
    DoCommand("T2006-04-29T12:34:56...........................xyz");
    EXPECT_EQ(Fake().Con,
              " TEMPORAX: GetDT parameter \"2006-04-29T12:34:56.............\"\n"
              " TEMPORAX:  2006 4 29, 45296\n");
    // The plain form's text, too, shows in the trace before it is read.
    Fake().Con.clear();
    DoCommand("T1999-12-31T23:59:59");
    EXPECT_EQ(Fake().Con,
              " TEMPORAX: GetDT parameter \"1999-12-31T23:59:59\"\n"
              " TEMPORAX:  1999 12 31, 86399\n");
}

TEST_F(ReadText, PercentWarnsOnceAndSeparates) {
    DoCommand("T2006%04%%");
    EXPECT_EQ(Fake().Con, " TEMPORAX: warning: % in GetDT parameter\n");
    ExpectMoment(2006, 4, 1, 0, "2006%04");
    // With tracing, the trace line comes first, then the warning.
    Fake().Con.clear();
    Settings.Trace = true;
    DoCommand("T%DATE%");
    EXPECT_EQ(Fake().Con,
              " TEMPORAX: GetDT parameter \"%DATE%\"\n"
              " TEMPORAX: warning: % in GetDT parameter\n"
              " TEMPORAX:  1 1 1, 0\n");
    // A % beyond the 32nd character is not in the text read.
    Fake().Con.clear();
    Settings.Trace = false;
    DoCommand(("T2006" + std::string(28, '-') + "%").c_str());
    EXPECT_EQ(Fake().Con, "");
}

TEST_F(ReadText, TooManyFieldsStopsWithTheEarlierFieldsStored) {
    EXPECT_EQ(StopCode([] { GetDT("1 2 3 4 5 6 7", WorkMoment, Settings); }), 4);
    EXPECT_EQ(Fake().Con, " TEMPORAX: too many fields\n");
    EXPECT_EQ(WorkMoment.Year, 1);
    EXPECT_EQ(WorkMoment.Month, 2);
    EXPECT_EQ(WorkMoment.Day, 3);
    EXPECT_EQ(WorkMoment.Seconds, Hms(4, 5, 6));

    // Under FormTimeOnly the fourth time field is the seventh.
    ResetFake();
    LoadNow(WorkMoment);
    Settings.FormFlags = FormTimeOnly;
    EXPECT_EQ(StopCode([] { DoCommand("T12:34:56:07"); }), 4);
    EXPECT_EQ(WorkMoment.Seconds, Hms(12, 34, 56));
    EXPECT_EQ(Fake().Con, " TEMPORAX: too many fields\n");

    // The ordinal form skips field 3, so five runs already make seven fields.
    ResetFake();
    LoadNow(WorkMoment);
    Settings.FormFlags = FormOrdinal;
    EXPECT_EQ(StopCode([] { DoCommand("T2006-119-1-2-3-4"); }), 4);
    EXPECT_EQ(StopCode([] { DoCommand("T2006-119-1-2-3"); }), -1);
    ExpectMoment(2006, 4, 29, Hms(1, 2, 3), "ordinal with a time");
}

struct Stop {
    uint16_t Base;
    uint16_t Flags;
    const char* Text;
    const char* Out;  // the run-time error line, which names the check
};

TEST_F(ReadText, RangeAndOverflowStops) {
    const Stop cases[] = {
        // Fields beyond what receives them.
        {10, 0, "2006-300", "Runtime error 201 at GetDT.\n"},
        {10, 0, "2006-256", "Runtime error 201 at GetDT.\n"},
        {10, 0, "2006-1-256", "Runtime error 201 at GetDT.\n"},
        {10, 0, "32768", "Runtime error 201 at GetDT.\n"},
        {10, FormDayMonthYear, "256", "Runtime error 201 at GetDT.\n"},
        {10, FormDayMonthYear, "1-1-32768", "Runtime error 201 at GetDT.\n"},
        {16, 0, "8000", "Runtime error 201 at GetDT.\n"},
        // In base 36 0TT0C is one run, 1390620, far beyond a day.
        {36, 0, "01JQ-04-0TT0C:0Y:1K", "Runtime error 201 at GetDT.\n"},
        // A month stored as 255 is taken; the normalisation refuses it.
        {10, 0, "2006-255", "Runtime error 201 at YMDToMJD.\n"},
        // A Julian Day Number beyond 32767-12-31 has no date, nor has an ISO
        // week date beyond it.
        {10, FormDayNumber, "13689326", "Runtime error 201 at GetDT.\n"},
        {10, FormDayNumber, "99999999", "Runtime error 201 at GetDT.\n"},
        {10, FormIsoWeek, "32767-255-7", "Runtime error 201 at GetDT.\n"},
        // A field value beyond 2147483647.
        {10, 0, "2147483648", "Runtime error 215 at GetDT.\n"},
        {10, FormUnix, "99999999999", "Runtime error 215 at GetDT.\n"},
        {16, FormUnix, "80000000", "Runtime error 215 at GetDT.\n"},
        // Hours and minutes whose product leaves 32 bits.
        {10, FormTimeOnly, "596524", "Runtime error 215 at GetDT.\n"},
        {10, FormTimeOnly, "0:35791395", "Runtime error 215 at GetDT.\n"},
        // Sums that leave 32 bits: 596523 hours is 2147482800 seconds.
        {10, FormTimeOnly, "596523:59", "Runtime error 215 at GetDT.\n"},
        {10, FormTimeOnly, "596523:0:848", "Runtime error 215 at GetDT.\n"},
        {10, FormUnix, "2147483647-1-1-1", "Runtime error 215 at GetDT.\n"},
    };
    for (const Stop& c : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        Settings.Base = c.Base;
        Settings.FormFlags = c.Flags;
        int code = StopCode([&] { DoCommand(std::string("T").append(c.Text).c_str()); });
        EXPECT_EQ(code, std::stoi(std::string(c.Out).substr(14, 3))) << c.Text;
        EXPECT_EQ(Fake().Out, c.Out) << c.Text;
    }
    // Just inside: 596523 hours and 847 seconds is 2147483647, 0069-01-19
    // 03:14:07 counted from 0001-01-01.
    ResetFake();
    LoadNow(WorkMoment);
    Settings.FormFlags = FormTimeOnly;
    DoCommand("T596523:0:847");
    ExpectMoment(69, 1, 19, Hms(3, 14, 7), "596523:0:847");
}

TEST_F(ReadText, NineteenCharacterTextsThatStop) {
    // In the plain shape, but read by a form or a base in which its runs
    // cannot be stored: day, month, year (2006 is no day); base 36, where T
    // is a digit and 29T12 one run of 3816758, no day either; the ordinal
    // form, where the third run is the hours and the sixth the seventh
    // field; time only, where the fourth is.
    const Stop cases[] = {
        {10, FormDayMonthYear, "2006-04-29T12:34:56", "Runtime error 201 at GetDT.\n"},
        {36, 0, "2006-04-29T12:34:56", "Runtime error 201 at GetDT.\n"},
    };
    for (const Stop& c : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        Settings.Base = c.Base;
        Settings.FormFlags = c.Flags;
        EXPECT_EQ(StopCode([&] { GetDT(c.Text, WorkMoment, Settings); }), 201) << c.Text;
        EXPECT_EQ(Fake().Out, c.Out) << c.Text;
    }
    for (uint16_t flags : {FormOrdinal, FormTimeOnly}) {
        ResetFake();
        LoadNow(WorkMoment);
        Settings.FormFlags = flags;
        EXPECT_EQ(StopCode([] { GetDT("2006-04-29T12:34:56", WorkMoment, Settings); }), 4) << flags;
        EXPECT_EQ(Fake().Con, " TEMPORAX: too many fields\n") << flags;
    }
}

}  // namespace
