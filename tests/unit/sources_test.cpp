// The real-time clock and file stamps, through the commands "^" and "O".
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "interp/program.h"
#include "moment/file_stamp.h"
#include "moment/moment.h"

namespace {

class Sources : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        LoadNow(WorkMoment);
    }
    void ExpectMoment(int16_t y, uint8_t m, uint8_t d, int32_t s) {
        EXPECT_EQ(WorkMoment.Year, y);
        EXPECT_EQ(WorkMoment.Month, m);
        EXPECT_EQ(WorkMoment.Day, d);
        EXPECT_EQ(WorkMoment.Seconds, s);
    }
};

TEST_F(Sources, RealTimeClockBcd) {
    Fake().RtcDates = {{0x20, 0x06, 0x04, 0x29}};
    Fake().RtcTimes = {{0x12, 0x34, 0x56}};
    DoCommand("^");
    ExpectMoment(2006, 4, 29, 45296);
    // Month 13h is January of the next year after the normalisation.
    Fake().RtcDates = {{0x20, 0x06, 0x13, 0x01}};
    DoCommand("^");
    ExpectMoment(2007, 1, 1, 45296);
    Fake().RtcDates = {{0x20, 0x06, 0x15, 0x01}};
    EXPECT_EQ(StopCode([] { DoCommand("^"); }), 201);
}

TEST_F(Sources, RealTimeClockRereadsWhenTheDayTurns) {
    Fake().RtcDates = {{0x20, 0x06, 0x04, 0x29}, {0x20, 0x06, 0x04, 0x30}, {0x20, 0x06, 0x04, 0x30}};
    Fake().RtcTimes = {{0x23, 0x59, 0x59}, {0x00, 0x00, 0x01}};
    DoCommand("^");
    ExpectMoment(2006, 4, 30, 1);
    EXPECT_EQ(Fake().RtcTimeReads, 2u);
}

TEST_F(Sources, ReadStampFieldsAsStored) {
    const struct {
        uint32_t Stamp;
        int16_t Year;
        uint8_t Month, Day;
        int32_t Seconds;
    } cases[] = {
        {0x349D645Cu, 2006, 4, 29, 45296},
        // 30 February 2006, 23:59:62 carries into 3 March, 00:00:02.
        {(26u << 25) | (2u << 21) | (30u << 16) | (23u << 11) | (59u << 5) | 31u, 2006, 3, 3, 2},
        {(26u << 25) | (13u << 21) | (1u << 16), 2007, 1, 1, 0},
        {0, 1979, 11, 30, 0},
    };
    for (const auto& c : cases) {
        Fake().Files["F.DAT"].Stamp = c.Stamp;
        DoCommand("OF.DAT");
        ExpectMoment(c.Year, c.Month, c.Day, c.Seconds);
    }
    Fake().Files["F.DAT"].Stamp = (26u << 25) | (15u << 21) | (1u << 16);
    EXPECT_EQ(StopCode([] { DoCommand("OF.DAT"); }), 201);
}

TEST_F(Sources, SetStampAndRememberedName) {
    Fake().Files["F.DAT"].Stamp = 0;
    WorkMoment.Seconds = 45297;  // an odd second is stored as the even one below
    DoCommand("O*F.DAT");
    EXPECT_EQ(Fake().Files["F.DAT"].Stamp, 0x349D645Cu);
    EXPECT_EQ(std::string(LastFile.Data(), LastFile.Size()), "F.DAT");
    // "O" alone reads the remembered file again; "O*" alone sets it.
    WorkMoment.Day = 1;
    DoCommand("O");
    ExpectMoment(2006, 4, 29, 45296);
    EXPECT_TRUE(Fake().Handles.empty());
}

TEST_F(Sources, StampFailures) {
    EXPECT_EQ(StopCode([] { DoCommand("ONONE.DAT"); }), 5);
    EXPECT_EQ(Fake().Con, " TEMPORAX: cannot get \"NONE.DAT\"\n");
    // The name is remembered even though it failed.
    EXPECT_EQ(StopCode([] { DoCommand("O"); }), 5);
    Fake().Files["RO.DAT"].ReadOnly = true;
    EXPECT_EQ(StopCode([] { DoCommand("ORO.DAT"); }), 5);
    // A stamp that cannot be read is an input/output error, not a date.
    Fake().Files["F.DAT"].Stamp = 0x349D645Cu;
    Fake().StampReadError = 6;
    Fake().Out.clear();
    EXPECT_EQ(StopCode([] { DoCommand("OF.DAT"); }), 6);
    EXPECT_EQ(Fake().Out, "Runtime error 006 at FileStamp.\n");
}

TEST_F(Sources, SetFormRefusalIsCannotGet) {
    // A file that opens but may not take a stamp (access denied) gets the
    // line of one that cannot be opened, and no run-time error on standard
    // output; the file is closed all the same.
    Fake().Files["F.DAT"].Stamp = 0x349D645Cu;
    Fake().StampSetError = 5;
    EXPECT_EQ(StopCode([] { DoCommand("O*F.DAT"); }), 5);
    EXPECT_EQ(Fake().Con, " TEMPORAX: cannot get \"F.DAT\"\n");
    EXPECT_EQ(Fake().Out, "");
    EXPECT_TRUE(Fake().Handles.empty());
    EXPECT_EQ(Fake().Files["F.DAT"].Stamp, 0x349D645Cu);
    // A disk's own failure (write-protected) stays the run-time error.
    Fake().Con.clear();
    Fake().StampSetError = 19;
    EXPECT_EQ(StopCode([] { DoCommand("O*F.DAT"); }), 19);
    EXPECT_EQ(Fake().Out, "Runtime error 019 at FileStamp.\n");
}

TEST_F(Sources, SetFormRefusesYearsTheStampCannotHold) {
    Fake().Files["F.DAT"].Stamp = 0x349D645Cu;
    for (int16_t year : {int16_t{1979}, int16_t{2108}, int16_t{-31000}}) {
        WorkMoment.Year = year;
        EXPECT_EQ(StopCode([] { DoCommand("O*F.DAT"); }), 201) << year;
        EXPECT_EQ(Fake().Files["F.DAT"].Stamp, 0x349D645Cu) << year;
    }
    for (int16_t year : {int16_t{1980}, int16_t{2107}}) {
        WorkMoment = Moment{year, 12, 31, 0, 86399};
        DoCommand("O*F.DAT");
        DoCommand("OF.DAT");
        ExpectMoment(year, 12, 31, 86398);
    }
}

TEST_F(Sources, EmptyNameWithNothingRememberedIsStandardInput) {
    // The fake has no stamp for handle 0, so the read fails with its error.
    Fake().Out.clear();
    EXPECT_EQ(StopCode([] { DoCommand("O"); }), 6);
    EXPECT_TRUE(Fake().Opened.empty());
}

TEST_F(Sources, EmptyNameWithNothingRememberedUsesRedirectedStandardInput) {
    // Standard input redirected from a file: handle 0 is that file.
    Fake().Files["IN.DAT"].Stamp = 0x349D645Cu;
    Fake().Handles[StdInHandle] = {"IN.DAT", 0};
    WorkMoment.Day = 1;
    DoCommand("O");
    ExpectMoment(2006, 4, 29, 45296);
    // "O*" sets its stamp; the handle is never closed and nothing is opened.
    WorkMoment = Moment{2010, 1, 2, 0, 3};
    DoCommand("O*");
    EXPECT_EQ(Fake().Files["IN.DAT"].Stamp, (30u << 25) | (1u << 21) | (2u << 16) | 1u);
    EXPECT_EQ(Fake().Handles.count(StdInHandle), 1u);
    EXPECT_TRUE(Fake().Opened.empty());
    EXPECT_TRUE(LastFile.Empty());
}

}  // namespace

TEST_F(Sources, AFileNameComesWithTheParameterThatHoldsIt) {
    // The whole run: a name from a parameter is opened with the parameter's
    // number and the name's place in it, O without a name with those of the
    // name it repeats, and a name from a command file's line with none.
    Fake().Files["F.DAT"] = FakeFile{"", 0x34A16000u};
    Fake().Files["CMD.TXT"] = FakeFile{"OF.DAT\r\n"};
    Fake().Params = {"F1", "/OF.DAT", "O", "@CMD.TXT", "O"};
    EXPECT_EQ(StopCode(ProgramMain), 0);
    EXPECT_EQ(Fake().Opened, (std::vector<std::string>{"F.DAT", "F.DAT", "CMD.TXT", "F.DAT", "F.DAT"}));
    using From = std::pair<uint32_t, uint8_t>;
    EXPECT_EQ(Fake().OpenedFrom, (std::vector<From>{{2, 2}, {2, 2}, {4, 1}, {0, 0}, {0, 0}}));
}
