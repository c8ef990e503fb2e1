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
        LoadNow(WorkMoment);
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
    // COMSPEC is the program's own block's, never the top-level one's.
    FakeProcesses({"CMD=dir /w", "COMSPEC=C:\\TOP.COM"}, 16, {"COMSPEC=C:\\COMMAND.COM"});
    DoCommand("!cmd");
    DoCommand("!NOSUCH");
    ASSERT_EQ(Fake().Runs.size(), 2u);
    EXPECT_EQ(Fake().Runs[0], (std::pair<std::string, std::string>{"C:\\COMMAND.COM", " /C dir /w"}));
    EXPECT_EQ(Fake().Runs[1].second, " /C ");
    EXPECT_EQ(Fake().VectorSwaps, 4);
}

// A command line or COMSPEC path that the platform would cut is refused,
// never run cut: on DOS the tail holds 126 characters, " /C " among them, and
// a path 79; a hosted build takes a tail of 255 and a path as long as a text.
TEST_F(Output, RunRefusesALineOrPathThatDoesNotFit) {
    constexpr PlatformLimits Dos{80, 79, 126}, Hosted{254, 255, 255};
    struct Row {
        PlatformLimits limits;
        size_t line, path;
        int exit;  // -1: the program runs
        const char* con;
    } rows[] = {
        {Dos, 122, 79, -1, ""},
        {Dos, 123, 79, 7, " TEMPORAX: \"LONG\" Command line too long\n"},
        {Dos, 200, 79, 7, " TEMPORAX: \"LONG\" Command line too long\n"},
        {Dos, 10, 80, 7, nullptr},
        {Hosted, 200, 200, -1, ""},
        {Hosted, 240, 255, -1, ""},
    };
    for (const Row& r : rows) {
        ResetFake();
        Fake().Limits = r.limits;
        std::string path = "C:\\" + std::string(r.path - 3, 'P');
        FakeProcesses({"LONG=" + std::string(r.line, 'x')}, 32, {"COMSPEC=" + path}, 32);
        EXPECT_EQ(StopCode([] { DoCommand("!LONG"); }), r.exit) << r.line << " " << r.path;
        EXPECT_EQ(Fake().Con, r.con ? r.con : " TEMPORAX: \"" + path + "\" COMSPEC path too long\n");
        if (r.exit < 0) {
            ASSERT_EQ(Fake().Runs.size(), 1u);
            EXPECT_EQ(Fake().Runs[0], (std::pair<std::string, std::string>{path, " /C " + std::string(r.line, 'x')}));
        } else {
            EXPECT_TRUE(Fake().Runs.empty());
            EXPECT_EQ(Fake().VectorSwaps, 0);
        }
    }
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
    FakeProcesses({"PFX=top"}, 16, {"PFX=SET A\x9c\x9c"});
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

TEST_F(Output, PauseStopsAsAtDoesWhenStandardInputFails) {
    // Closed (6) or a folder (5): the prompt's line ends, then the stop.
    for (uint16_t error : {uint16_t{6}, uint16_t{5}}) {
        ResetFake();
        Fake().StdInError = error;
        EXPECT_EQ(StopCode([] { DoCommand("\x9c"); }), error);
        std::string reason = error == 6 ? "invalid handle" : "access denied";
        EXPECT_EQ(Fake().Con, " TEMPORAX: \x9c ? \n TEMPORAX: standard input: " + reason + "\n");
        EXPECT_EQ(Fake().Out, "Runtime error 00" + std::to_string(error) + " at CmdPause.\n");
    }
    // The end of standard input is an Enter.
    ResetFake();
    DoCommand("\x9c");
    EXPECT_EQ(Fake().Con, " TEMPORAX: \x9c ? ");
}

TEST_F(Output, WithoutCOMSPECTheFailureNamesWhatWasToRun) {
    // DOS has no shell but COMSPEC's: nothing runs, and the message says why.
    FakeProcesses({});
    EXPECT_EQ(StopCode([] { DoCommand("!X"); }), 10);
    EXPECT_EQ(Fake().Con, " TEMPORAX: cannot run: COMSPEC is not set\n");
    EXPECT_TRUE(Fake().Runs.empty());
    EXPECT_EQ(Fake().VectorSwaps, 0);
    // A hosted build runs its own shell, and a failure names it.
    ResetFake();
    FakeProcesses({});
    Fake().DefaultInterpreter = "/bin/sh";
    Fake().RunError = 8;
    EXPECT_EQ(StopCode([] { DoCommand("!X"); }), 10);
    EXPECT_EQ(Fake().Con, " TEMPORAX: cannot run \"/bin/sh\": not enough memory\n");
    ASSERT_EQ(Fake().Runs.size(), 1u);
    EXPECT_EQ(Fake().Runs[0].first, "/bin/sh");
}

TEST_F(Output, AProgramThatCannotStartEndsTheRun) {
    Fake().RunError = 2;
    FakeProcesses({}, 16, {"COMSPEC=C:\\NO\\COMMAND.COM"});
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
