// The offset commands on moments that the host clock cannot be set to: the
// first and last years of the calendar, year 0 and the years before it, where
// the year loops, the leap tests and the Easter rule reach their stops. The
// ordinary years are covered end to end (tests/e2e/cases/offsets.txt).
#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "interp/commands.h"
#include "interp/program.h"
#include "moment/moment.h"

namespace {

struct Case {
    Moment Start;
    std::string Word;
    int Stop;  // -1: the command goes through to the moment below
    int16_t Year;
    uint8_t Month, Day;
    const char* Where;
};

constexpr int Ok = -1;

// Runs each word as a command word on its start moment (with the
// normalisation after it) and checks the moment or the stop.
void RunCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        ResetFake();
        WorkMoment = c->Start;
        std::string what = c->Word + " on " + std::to_string(c->Start.Year) + "-" + std::to_string(c->Start.Month) +
                           "-" + std::to_string(c->Start.Day);
        EXPECT_EQ(StopCode([&] { DoCommand(TextView(c->Word.data(), static_cast<uint8_t>(c->Word.size()))); }),
                  c->Stop)
            << what;
        if (c->Stop == Ok) {
            EXPECT_EQ(WorkMoment.Year, c->Year) << what;
            EXPECT_EQ(+WorkMoment.Month, +c->Month) << what;
            EXPECT_EQ(+WorkMoment.Day, +c->Day) << what;
            EXPECT_EQ(WorkMoment.Seconds, c->Start.Seconds) << what;
        } else {
            EXPECT_EQ(Fake().Out, "Runtime error " + std::to_string(c->Stop) + " at " + c->Where + ".\n") << what;
        }
    }
}

TEST(Offsets, MonthsAtTheEndsOfTheCalendar) {
    const Case cases[] = {
        {{32767, 11, 30, 0, 7}, "N-1", Ok, 32767, 12, 30, ""},
        {{32767, 12, 15, 0, 7}, "N-1", 215, 0, 0, 0, "CmdMonthsClamped"},
        {{32767, 12, 15, 0, 7}, "~-1", 215, 0, 0, 0, "CmdMonths"},
        {{-32000, 4, 15, 0, 7}, "~1", Ok, -32000, 3, 15, ""},
        // February of -32000 lies before the calendar.
        {{-32000, 3, 15, 0, 7}, "~1", 201, 0, 0, 0, "YMDToMJD"},
        // The clamp's leap test takes no negative year, February only.
        {{-32000, 3, 31, 0, 7}, "N1", 201, 0, 0, 0, "CmdMonthsClamped"},
        {{-5, 3, 31, 0, 7}, "N1", 201, 0, 0, 0, "CmdMonthsClamped"},
        {{-5, 5, 31, 0, 7}, "N1", Ok, -5, 4, 30, ""},
        {{-5, 5, 31, 0, 7}, "~1", Ok, -5, 5, 1, ""},
        // Year 0 is a leap year.
        {{0, 3, 31, 0, 7}, "N1", Ok, 0, 2, 29, ""},
        {{1, 3, 31, 0, 7}, "N1", Ok, 1, 2, 28, ""},
        {{1, 3, 31, 0, 7}, "N13", Ok, 0, 2, 29, ""},
        {{1, 1, 31, 0, 7}, "N1", Ok, 0, 12, 31, ""},
        {{0, 1, 1, 0, 7}, "~1", Ok, -1, 12, 1, ""},
        // The whole span in one word: 64767 years and 9 months.
        {{32767, 12, 31, 0, 7}, "N777213", Ok, -32000, 3, 31, ""},
        {{-32000, 3, 31, 0, 7}, "N-777213", Ok, 32767, 12, 31, ""},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(Offsets, YearsAtTheEndsOfTheCalendar) {
    const Case cases[] = {
        {{32766, 2, 28, 0, 7}, "Y-1", Ok, 32767, 2, 28, ""},
        {{32767, 1, 1, 0, 7}, "Y-1", 201, 0, 0, 0, "CmdYearsClamped"},
        {{32767, 1, 1, 0, 7}, "_-1", 201, 0, 0, 0, "CmdYears"},
        // -32768 fits Year but lies before the calendar; -32769 fits nothing.
        {{-32000, 3, 1, 0, 7}, "_768", 201, 0, 0, 0, "YMDToMJD"},
        {{-32000, 3, 1, 0, 7}, "_769", 201, 0, 0, 0, "CmdYears"},
        {{-32000, 3, 1, 0, 7}, "Y769", 201, 0, 0, 0, "CmdYearsClamped"},
        // 1 January -32000 fits Year, but the normalisation refuses it.
        {{32767, 1, 1, 0, 7}, "Y64767", 201, 0, 0, 0, "YMDToMJD"},
        {{4, 2, 29, 0, 7}, "Y1", Ok, 3, 2, 28, ""},
        {{4, 2, 29, 0, 7}, "Y4", Ok, 0, 2, 29, ""},
        // The leap test runs only on 29 February, and takes no negative year.
        {{4, 2, 29, 0, 7}, "Y5", 201, 0, 0, 0, "CmdYearsClamped"},
        {{4, 2, 28, 0, 7}, "Y5", Ok, -1, 2, 28, ""},
        {{4, 2, 29, 0, 7}, "_5", Ok, -1, 3, 1, ""},
        {{4, 2, 29, 0, 7}, "_8", Ok, -4, 2, 29, ""},
        {{-4, 2, 29, 0, 7}, "Y-4", Ok, 0, 2, 29, ""},
        {{-32000, 2, 29, 0, 7}, "Y-1", 201, 0, 0, 0, "CmdYearsClamped"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(Offsets, EasterOfTheYearsOfTheRule) {
    // Expected dates by the anonymous Gregorian algorithm (Meeus, Jones,
    // Butcher), an arrangement other than the one the program uses.
    const std::string easter(1, EasterChar);
    const Case cases[] = {
        {{0, 12, 31, 0, 7}, easter, Ok, 0, 4, 9, ""},
        {{32767, 1, 1, 0, 7}, easter, Ok, 32767, 4, 2, ""},
        {{1818, 6, 1, 0, 7}, easter, Ok, 1818, 3, 22, ""},
        {{1943, 6, 1, 0, 7}, easter, Ok, 1943, 4, 25, ""},
        {{2285, 6, 1, 0, 7}, easter, Ok, 2285, 3, 22, ""},
        {{-1, 12, 31, 0, 7}, easter, 201, 0, 0, 0, "CmdEaster"},
        {{-32000, 3, 1, 0, 7}, easter, 201, 0, 0, 0, "CmdEaster"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(Offsets, DifferenceAndRestoreAtTheEnds) {
    // From 0001-01-01 00:01:40 (day -678575) to 1858-11-17 00:00:50 (day 0):
    // 678575 days less 50 seconds, so day number 678574 (3716-10-01) at 23:59:10.
    ResetFake();
    WorkMoment = Moment{1, 1, 1, 0, 100};
    SavedMoment = Moment{1858, 11, 17, 0, 50};
    EXPECT_EQ(StopCode([] { DoCommand("-"); }), Ok);
    EXPECT_EQ(WorkMoment.Year, 3716);
    EXPECT_EQ(+WorkMoment.Month, 10);
    EXPECT_EQ(+WorkMoment.Day, 1);
    EXPECT_EQ(WorkMoment.Seconds, 86350);

    // Save and restore carry the whole range of every field.
    ResetFake();
    WorkMoment = Moment{-32000, 3, 1, 0, 86399};
    DoCommand("]");
    WorkMoment = Moment{32767, 12, 31, 0, 0};
    DoCommand("[");
    EXPECT_EQ(WorkMoment.Year, -32000);
    EXPECT_EQ(+WorkMoment.Month, 3);
    EXPECT_EQ(+WorkMoment.Day, 1);
    EXPECT_EQ(WorkMoment.Seconds, 86399);
}

}  // namespace
