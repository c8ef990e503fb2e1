// Output commands against the fake platform, for what the host cannot show:
// environment failures, the vector swaps around a child, what the child gets.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "fake_platform.h"
#include "interp/output_commands.h"
#include "interp/program.h"
#include "moment/moment.h"

namespace {

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        LoadNow();
    }
};

TEST_F(Output, RunFailsWhenTheBlockIsNotOwned) {
    TwoProcesses p = FakeProcesses({"CMD=echo hi"});
    FakeLayout().SetOwner(p.TopEnv, 0x1234);
    EXPECT_EQ(StopCode([] { DoCommand("!CMD"); }), 11);
    EXPECT_EQ(Fake().Con, "\tEnviron Status = 2, OK=FALSE\n");
    EXPECT_EQ(Fake().Out, "Environment read failed\n");
    EXPECT_TRUE(Fake().Runs.empty());
    EXPECT_EQ(Fake().VectorSwaps, 0);
}

TEST_F(Output, RunHandsTheLineToComspec) {
    FakeProcesses({"CMD=dir /w"});
    Fake().OwnEnv["COMSPEC"] = "C:\\COMMAND.COM";
    DoCommand("!cmd");
    DoCommand("!NOSUCH");
    ASSERT_EQ(Fake().Runs.size(), 2u);
    EXPECT_EQ(Fake().Runs[0], (std::pair<std::string, std::string>{"C:\\COMMAND.COM", " /C dir /w"}));
    EXPECT_EQ(Fake().Runs[1].second, " /C ");
    EXPECT_EQ(Fake().VectorSwaps, 4);
    // The tail is cut to 126 characters.
    FakeProcesses({"LONG=" + std::string(200, 'x')});
    DoCommand("!LONG");
    EXPECT_EQ(Fake().Runs[2].second, " /C " + std::string(122, 'x'));
}

TEST_F(Output, NegativeLevelStopsBeforeAnyOutput) {
    FakeProcesses({"CMD=x"});
    for (const char* word : {"ENOW", "VNOW", "!CMD"}) {
        Settings.EnvLevel = -1;
        Fake().Con.clear();
        Fake().Out.clear();
        EXPECT_EQ(StopCode([&] { DoCommand(word); }), 201) << word;
        EXPECT_EQ(Fake().Con, "") << word;
        EXPECT_EQ(Fake().Out.rfind("Runtime error 201 at ", 0), 0u) << word;
    }
    EXPECT_TRUE(Fake().Runs.empty());
}

TEST_F(Output, WriteReportsFailureEvenQuietly) {
    // One paragraph: "A=1", zero, zero fits, a moment does not.
    FakeProcesses({"A=1"}, 1);
    DoCommand("VNOW");
    EXPECT_EQ(Fake().Con, " TEMPORAX: Environ Status = 4 OK=FALSE NOW=2006-04-29T12:34:56\n");
    Fake().Con.clear();
    DoCommand("Enow");
    EXPECT_EQ(Fake().Con, " TEMPORAX: Environ Status = 4 OK=FALSE now=2006-04-29T12:34:56\n");
}

TEST_F(Output, PrefixFromTheOwnEnvironment) {
    Fake().OwnEnv["PFX"] = "SET A\x9c\x9c";
    DoCommand("**");
    EXPECT_TRUE(QuoteOpen);
    DoCommand("Rpfx");
    EXPECT_FALSE(QuoteOpen);
    EXPECT_EQ(Fake().Out, "\"SET A=\x9c" "2006-04-29T12:34:56\"\n");
}

TEST_F(Output, PauseReadsOneLineAsDosEndsLines) {
    // A CR ends the line at once (a console's Enter gives the CR alone); the
    // LF of a CR LF is passed over by the next read.
    Fake().StdIn = "first\r\nsecond\nthird\rfourth";
    Fake().Out.clear();
    StdOutWrite("before");
    DoCommand("\x9c");
    EXPECT_EQ(Fake().Con, " TEMPORAX: \x9c ? ");
    EXPECT_EQ(Fake().StdIn.substr(Fake().StdInPos), "\nsecond\nthird\rfourth");
    DoCommand("\x9c");
    EXPECT_EQ(Fake().StdIn.substr(Fake().StdInPos), "third\rfourth");
    DoCommand("\x9c");
    EXPECT_EQ(Fake().StdIn.substr(Fake().StdInPos), "fourth");
    DoCommand("\x9c");
    DoCommand("\x9c");
    EXPECT_EQ(Fake().StdInPos, Fake().StdIn.size());
}

TEST_F(Output, AProgramThatCannotStartEndsTheRun) {
    Fake().OwnEnv["COMSPEC"] = "C:\\NO\\COMMAND.COM";
    Fake().RunError = 2;
    FakeProcesses({});
    EXPECT_EQ(StopCode([] { DoCommand("!X"); }), 10);
    EXPECT_EQ(Fake().Con, " TEMPORAX: cannot run \"C:\\NO\\COMMAND.COM\": file not found\n");
    EXPECT_EQ(Fake().VectorSwaps, 2);
}

TEST_F(Output, AStopInTheFormWritesNothing) {
    Settings.FormFlags = 16;  // Unix time before 1970 is negative
    WorkMoment.Year = 1969;
    EXPECT_EQ(StopCode([] { DoCommand("PNOW"); }), 1);
    EXPECT_EQ(Fake().Out, "");
}

}  // namespace
