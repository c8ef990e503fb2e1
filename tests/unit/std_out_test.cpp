// The core's standard output: the buffer, what a failed write does, and where
// the run-time error line goes. The fake's standard output is a screen of
// its own or the console's, and can refuse writes past a limit (a full disk).
#include <gtest/gtest.h>

#include "channels/messages.h"
#include "channels/run_error.h"
#include "fake_platform.h"

namespace {

class StdOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        Fake().OutBufferSize = 8;
    }
};

TEST_F(StdOutTest, WritesWhenFullAndAtTheEnd) {
    StdOutWrite("abcde");
    EXPECT_EQ(Fake().Out, "");
    StdOutWrite("fghij");  // the buffer's end falls inside the text
    EXPECT_EQ(Fake().Out, "abcdefgh");
    EXPECT_EQ(StopCode([] { Halt(ExitCode::Ok); }), 0);
    EXPECT_EQ(Fake().Out, "abcdefghij");
    EXPECT_EQ(Fake().Con, "");
}

// Where the line of a run-time error shows: the outcome for each screen.
TEST_F(StdOutTest, TheRunTimeErrorLineIsSeen) {
    struct Row {
        bool outIsConsole;
        size_t outLimit;  // SIZE_MAX: every write succeeds
        const char* out;
        const char* con;
    } rows[] = {
        // One screen: the line once, after what came before it.
        {true, SIZE_MAX, "ab\nRuntime error 201 at Here.\n", ""},
        // Redirected (a file, a command substitution): the console too.
        {false, SIZE_MAX, "ab\nRuntime error 201 at Here.\n", "Runtime error 201 at Here.\n"},
        // Standard output refuses the line (and the buffer it shares): the
        // console alone.
        {true, 3, "", "Runtime error 201 at Here.\n"},
        {false, 3, "", "Runtime error 201 at Here.\n"},
    };
    for (const Row& r : rows) {
        ResetFake();
        Fake().OutBufferSize = 8;
        Fake().OutIsConsole = r.outIsConsole;
        Fake().OutLimit = r.outLimit;
        StdOutWrite("ab\n");
        EXPECT_EQ(StopCode([] { RunError(ExitCode::Range, "Here"); }), 201);
        EXPECT_EQ(Fake().Out, r.out);
        EXPECT_EQ(Fake().Con, r.con);
    }
}

TEST_F(StdOutTest, AFailedWriteStopsAtTheWordAndOnlyOnce) {
    Fake().OutLimit = 8;
    StdOutWrite("12345678");
    EXPECT_EQ(StopCode([] { StdOutWrite("9abcdefg"); }), 101);
    EXPECT_EQ(Fake().Out, "12345678");
    EXPECT_EQ(Fake().Con, "Runtime error 101 at StdOutWrite.\n");
    // The end reports nothing more, and nothing more is written.
    Fake().Con.clear();
    size_t writes = Fake().OutWrites;
    EXPECT_EQ(StopCode([] { Halt(ExitCode::WriteError); }), 101);
    EXPECT_EQ(Fake().Con, "");
    EXPECT_EQ(Fake().OutWrites, writes);
}

TEST_F(StdOutTest, AFailureAtTheEndIsReportedOnTheConsole) {
    Fake().OutLimit = 0;
    StdOutWrite("PX");
    EXPECT_EQ(StopCode([] { Halt(ExitCode::Ok); }), 101);
    EXPECT_EQ(Fake().Con, "Runtime error 101 at Halt.\n");
    // A flush that fails is its own stop.
    ResetFake();
    Fake().OutBufferSize = 8;
    Fake().OutLimit = 0;
    StdOutWrite("PX");
    EXPECT_EQ(StopCode([] { StdOutFlush(); }), 101);
    EXPECT_EQ(Fake().Con, "Runtime error 101 at StdOutFlush.\n");
}

TEST_F(StdOutTest, AMessageOnTheSameScreenComesAfterEarlierOutput) {
    StdOutWrite("out");
    ConMessage("message");
    EXPECT_EQ(Fake().Out, "out");
    // Apart, standard output keeps its buffer.
    ResetFake();
    Fake().OutBufferSize = 8;
    Fake().OutIsConsole = false;
    StdOutWrite("out");
    ConMessage("message");
    EXPECT_EQ(Fake().Out, "");
}

}  // namespace
