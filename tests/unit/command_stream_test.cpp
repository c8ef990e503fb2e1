// The command stream: word syntax, the after-command step, command files.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "fake_platform.h"
#include "interp/program.h"
#include "moment/moment.h"

namespace {

class CommandStream : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        LoadNow(WorkMoment);
    }
    // Runs the whole program with these parameters; returns the exit code.
    int Run(std::vector<std::string> params) {
        Fake().Params = std::move(params);
        return StopCode([] { ProgramMain(); });
    }
};

TEST_F(CommandStream, BannerWithoutWords) {
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Fake().Con,
              "TEMPORAX 16-bit  https://temporax.example/  >= 2006-04-29; see TEMPORAX.TXT.\n"
              " To set Now, or offset Now, in chosen form to the Environment.\n");
    EXPECT_EQ(Fake().Out, "");
}

TEST_F(CommandStream, BadOptionShowsTheUpperCasedCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"%5", " TEMPORAX: % = Bad option\n"},
        {"-5", " TEMPORAX: 5 = Bad option\n"},
        {"/", " TEMPORAX: / = Bad option\n"},
        {"/9", " TEMPORAX: 9 = Bad option\n"},
        {"\xe9", " TEMPORAX: \xe9 = Bad option\n"},
        {"9", " TEMPORAX: 9 = Bad option\n"},
    };
    for (const auto& [word, con] : cases) {
        ResetFake();
        EXPECT_EQ(Run({word}), 3) << word;
        EXPECT_EQ(Fake().Con, con) << word;
    }
}

TEST_F(CommandStream, QuestionMarkEndsWithTheBanner) {
    EXPECT_EQ(Run({"=", "?", "9"}), 0);
    EXPECT_EQ(Fake().Con.rfind("TEMPORAX 16-bit", 0), 0u);
}

TEST_F(CommandStream, RemarkAndEqualsAndPrefixes) {
    for (const char* w : {"=", "-=", "/=", ";", ";note", "-;x"}) {
        ResetFake();
        EXPECT_EQ(Run({w}), 0) << w;
        EXPECT_EQ(Fake().Con, "") << w;
    }
}

TEST_F(CommandStream, AWordIsCutToItsLengthButNeverAName) {
    // A DOS word: 80 characters.
    const size_t most = 80;
    Fake().Limits.Word = most;
    // Text keeps the cut: "'" and more characters than a word writes the rest of a word.
    EXPECT_EQ(Run({"'" + std::string(most + 19, 'x')}), 0);
    EXPECT_EQ(Fake().Out, std::string(most - 1, 'x'));
    // A cut name would select another file or variable: the word is refused.
    for (std::string lead : {"@", "O", "o*", "V", "E", "P", "Q", "R", "C", "!", "-V", "/@"}) {
        ResetFake();
        Fake().Limits.Word = most;
        Fake().Files[std::string(most - 1, 'N')].Content = "";
        std::string word = lead + std::string(most + 1 - lead.size(), 'N');
        EXPECT_EQ(Run({word}), 7) << lead;
        EXPECT_EQ(Fake().Con, " TEMPORAX: \"" + word + "\" Name too long\n") << lead;
        EXPECT_TRUE(Fake().Opened.empty()) << lead;
        EXPECT_EQ(Fake().Out, "") << lead;
    }
    // A variable after "#" must not be cut with a number's 32 characters.
    ResetFake();
    FakeProcesses({});
    EXPECT_EQ(Run({"D#+" + std::string(31, 'A')}), 7);
    EXPECT_EQ(Fake().Con, " TEMPORAX: \"#+" + std::string(31, 'A') + "\" Name too long\n");
    ResetFake();
    FakeProcesses({std::string(30, 'A') + "=1"});
    EXPECT_EQ(Run({"X#+" + std::string(30, 'A')}), 0);
    EXPECT_EQ(Fake().Con, " TEMPORAX:  2006 4 29, 45296\n TEMPORAX: ends OK.\n");
}

TEST_F(CommandStream, AParameterLongerThanAWordIsRefusedNotCut) {
    // The hosted builds' words: 255 characters, a command and a name of 254.
    EXPECT_EQ(Run({"'" + std::string(254, 'x')}), 0);
    EXPECT_EQ(Fake().Out, std::string(254, 'x'));
    ResetFake();
    Fake().Files[std::string(254, 'N')].Content = "";
    EXPECT_EQ(Run({"@" + std::string(254, 'N')}), 0);
    EXPECT_EQ(Fake().Opened.size(), 1u);
    for (std::string lead : {"'", "O*", "V", "T"}) {
        ResetFake();
        std::string word = lead + std::string(256 - lead.size() + 40, 'N');
        EXPECT_EQ(Run({"F1", "PA", word, "PB"}), 7) << lead;
        EXPECT_EQ(Fake().Con, " TEMPORAX: \"" + word.substr(0, 255) + "\" Word too long (over 255 characters)\n")
            << lead;
        // The words before it ran; nothing of this one did.
        EXPECT_EQ(Fake().Out, "SET A=2006-04-29\n") << lead;
    }
}

TEST_F(CommandStream, EveryParameterRunsHoweverMany) {
    // 8-bit counters would stop at 255 or never end.
    std::vector<std::string> words(300, "=");
    words.push_back("9");
    EXPECT_EQ(Run(words), 3);
    EXPECT_EQ(Fake().Con, " TEMPORAX: 9 = Bad option\n");
}

TEST_F(CommandStream, AZeroByteSeparatesWordsOfACommandFile) {
    // No entry without "=" may reach the environment: VAB, not "VAB\0CD";
    // a zero byte reads as a space, as it separates words in the tail.
    static constexpr char Content[] = "VAB\0CD =\0x 'T\0U\r";
    Fake().Files["Z.CMD"].Content = std::string(Content, sizeof Content - 1);
    TwoProcesses p = FakeProcesses({"X=1"});
    Settings.FormFlags = 1;
    EXPECT_EQ(Run({"@Z.CMD"}), 0);
    EXPECT_EQ(Fake().Out, "T");
    EXPECT_EQ(Entries(FakeLayout(), p.TopEnv, 256), (std::vector<std::string>{"X=1", "AB=2006-04-29"}));
}

TEST_F(CommandStream, TheLastWordOfACutLineIsNoName) {
    // The line keeps 255 characters: "@" and 59 N of a longer name would run
    // another file.
    Fake().Files[std::string(59, 'N')].Content = "";
    Fake().Files["CUT.CMD"].Content = std::string(195, ';') + " @" + std::string(70, 'N') + "\r";
    EXPECT_EQ(Run({"@CUT.CMD"}), 7);
    EXPECT_EQ(Fake().Opened, std::vector<std::string>{"CUT.CMD"});
    // A line that fits runs its last word as it stands.
    ResetFake();
    Fake().Files[std::string(59, 'N')].Content = "";
    Fake().Files["FIT.CMD"].Content = std::string(194, ';') + " @" + std::string(59, 'N') + "\r";
    EXPECT_EQ(Run({"@FIT.CMD"}), 0);
    EXPECT_EQ(Fake().Opened.size(), 2u);
}

TEST_F(CommandStream, TraceLineAfterEveryWordButRemarks) {
    WorkMoment = Moment{-5, 4, 29, 0, -1};
    WriteTraceLine();
    EXPECT_EQ(Fake().Con, " TEMPORAX:  -5 4 29, -1\n");
    Fake().Con.clear();
    Settings.Trace = true;
    LoadNow(WorkMoment);
    DoCommand("=");
    DoCommand(";");
    DoCommand("/=");
    EXPECT_EQ(Fake().Con, " TEMPORAX:  2006 4 29, 45296\n TEMPORAX:  2006 4 29, 45296\n");
}

TEST_F(CommandStream, CommandFileSplitsAtSpacesOnly) {
    // Every executed "=" word shows as a trace line, so the words are visible.
    Settings.Trace = true;
    // Lines: "  =   =\t= ;x  ", "=", "" (a CR not followed by LF), "\n=".
    // A TAB stays inside the word "=\t=", and the lone LF begins the word "\n=".
    Fake().Files["A.CMD"].Content = "  =   =\t= ;x  \r\n=\r\r\n\n=\r\n";
    EXPECT_EQ(StopCode([] { DoCommand("@A.CMD"); }), 3);
    const std::string trace = " TEMPORAX:  2006 4 29, 45296\n";
    EXPECT_EQ(Fake().Con, trace + trace + trace + " TEMPORAX: \n = Bad option\n");
}

TEST_F(CommandStream, LongLinesAndEndMark) {
    // 255 characters are kept: the last word, cut, is still executed.
    std::string line = std::string(250, ' ') + ";abcdXYZ";  // ";abcd" fits
    Fake().Files["L.CMD"].Content = line + "\r\n" + std::string(254, ' ') + "91234\r\n";
    EXPECT_EQ(StopCode([] { DoCommand("@L.CMD"); }), 3);
    EXPECT_EQ(Fake().Con, " TEMPORAX: 9 = Bad option\n");

    ResetFake();
    LoadNow(WorkMoment);
    Settings.Trace = true;
    Fake().Files["E.CMD"].Content = "= =\x1a 9\r\n9\r\n";
    EXPECT_EQ(StopCode([] { DoCommand("@E.CMD"); }), -1);
    // Two "=" words and the "@" word itself.
    EXPECT_EQ(Fake().Con, std::string(" TEMPORAX:  2006 4 29, 45296\n") + " TEMPORAX:  2006 4 29, 45296\n" +
                              " TEMPORAX:  2006 4 29, 45296\n");
}

// Bytes of remark lines and lone CRs (each an empty line): n bytes, no word.
std::string Filler(size_t n) {
    std::string s;
    while (n - s.size() > 250) s += ";" + std::string(247, 'x') + "\r\n";
    return s + std::string(n - s.size(), '\r');
}

TEST_F(CommandStream, LinesAcrossReadPieces) {
    // A named file is read in pieces of the platform's buffer (16384 bytes on
    // the host, 512 in a .COM), standard input 512 at a time: a line, its CR
    // or the LF after it may fall on either side of a piece's end.
    const std::string want = "SET A=2006-04-29T12:34:56\nSET B=2006-04-29T12:34:56\n";
    const struct {
        size_t Piece;
        bool StdIn;
    } sources[] = {{16384, false}, {512, false}, {512, true}};
    for (const auto& source : sources) {
        for (size_t cr = source.Piece - 4; cr <= source.Piece + 2; ++cr) {
            ResetFake();
            LoadNow(WorkMoment);
            std::string content = Filler(cr - 3) + " PA\r\nPB\r\n";
            ASSERT_EQ(content.find("PA\r") + 2, cr);
            if (source.StdIn) {
                Fake().StdIn = content;
                EXPECT_EQ(StopCode([] { DoCommand("@"); }), -1);
            } else {
                Fake().ReadBufferSize = static_cast<uint16_t>(source.Piece);
                Fake().Files["P.CMD"].Content = content;
                EXPECT_EQ(StopCode([] { DoCommand("@P.CMD"); }), -1);
            }
            EXPECT_EQ(Fake().Out, want) << source.Piece << (source.StdIn ? " stdin " : " file ") << cr;
        }
    }
}

TEST_F(CommandStream, StandardInputAndNesting) {
    Settings.Trace = true;
    Fake().StdIn = "= @INNER.CMD =\r\n";
    Fake().Files["INNER.CMD"].Content = "=";
    EXPECT_EQ(StopCode([] { DoCommand("@"); }), -1);
    // =, = (inner), @INNER.CMD, =, @
    std::string traces;
    for (int i = 0; i < 5; ++i) traces += " TEMPORAX:  2006 4 29, 45296\n";
    EXPECT_EQ(Fake().Con, traces);
    EXPECT_TRUE(Fake().Handles.empty());
}

TEST_F(CommandStream, FileFailures) {
    EXPECT_EQ(StopCode([] { DoCommand("@MISSING.CMD"); }), 2);
    EXPECT_EQ(Fake().Out, "Runtime error 002 at RunCommandFile.\n");
    EXPECT_EQ(StopCode([] { DoCommand("@NO/SUCH.CMD"); }), 3);
    Fake().Files["SELF.CMD"].Content = "@SELF.CMD\r\n";
    EXPECT_EQ(StopCode([] { DoCommand("@SELF.CMD"); }), 202);
    EXPECT_EQ(Fake().Opened.size(), MaxCommandFileDepth);
    // A stop ends the run; the next run starts at depth 0, and two levels
    // work again.
    ResetRunState();
    Fake().Files["ONE.CMD"].Content = "@TWO.CMD";
    Fake().Files["TWO.CMD"].Content = "=";
    EXPECT_EQ(StopCode([] { DoCommand("@ONE.CMD"); }), -1);
}

// Before each read of a device, standard output is written out, so that a
// typed line shows its result before the next one is typed; a file or a pipe
// is read with the output still in its buffer. The fake console gives a line a
// read, as DOS's does.
TEST_F(CommandStream, OutputIsWrittenOutBeforeEachReadOfADevice) {
    const std::string lines = "'A\r\n'B\r\n";
    struct {
        const char* Word;
        bool Device;
        std::vector<size_t> OutAtReads;  // bytes written out when each read began
    } cases[] = {
        {"@", true, {0, 1, 2}},
        {"@", false, {0, 0}},
        {"@CON", true, {0, 1, 2}},
        {"@LINES.CMD", false, {0, 0}},
    };
    for (const auto& c : cases) {
        ResetFake();
        Fake().OutBufferSize = 512;
        Fake().StdIn = lines;
        Fake().StdInDevice = std::string(c.Word) == "@" && c.Device;
        Fake().Files["CON"] = FakeFile{lines, 0, false, true};
        Fake().Files["LINES.CMD"].Content = lines;
        EXPECT_EQ(Run({c.Word}), 0) << c.Word;
        EXPECT_EQ(Fake().OutAtReads, c.OutAtReads) << c.Word << (c.Device ? " device" : " file");
        EXPECT_EQ(Fake().Out, "AB") << c.Word;
    }
}

}  // namespace
