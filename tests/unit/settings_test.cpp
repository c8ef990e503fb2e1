// The settings commands and the two argument readers, NumArg and SepArg.
#include <gtest/gtest.h>

#include <functional>

#include "base/settings.h"
#include "fake_platform.h"
#include "interp/arguments.h"
#include "interp/program.h"
#include "moment/moment.h"

namespace {

using namespace std::string_literals;

// Feeds words to the interpreter and texts to the two argument readers on a fake platform, then
// checks what comes back. A word goes through DoCommand, which changes the global Settings record
// or stops with a code. What it prints gathers in the fake's Con and Out. Settings and that
// captured text are shared by all the tests, so SetUp resets them and loads the fake clock's
// moment first. Loops that need a clean start for a row call ResetFake again, since the captured
// text otherwise piles up from one row to the next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFake();
        LoadNow(WorkMoment);
    }
    // Runs one command word; returns its stop code, or -1 when it went on.
    static int Word(const std::string& word) {
        // The length is narrowed to one byte, so a word given here must stay within 255 characters
        // or its size would wrap.
        return StopCode([&] { DoCommand(TextView(word.data(), static_cast<uint8_t>(word.size()))); });
    }
    // Builds the string from pointer and length, so the text needs no terminating zero.
    static std::string Str(TextView v) { return std::string(v.data, v.size); }
};

// --- NumArg --------------------------------------------------------------------

TEST_F(SettingsTest, NumArgReadsDecimalAndHexadecimal) {
    // The sign comes before the "$", and the range is judged with the sign applied: "-$80000000"
    // is the lowest 32-bit value, while the same digits without a sign are refused in the next
    // test.
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0},           {"0", 0},
        {"7", 7},          {"+7", 7},
        {"-7", -7},        {"   12", 12},
        {"$1F", 31},       {"$1f", 31},
        {"-$10", -16},     {"+$0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", INT32_MIN},
        {"0000000000000000000000000000042", 42},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(NumArg(text), want) << text;
}

TEST_F(SettingsTest, NumArgRefusesWhatIsNoNumber) {
    // Blanks may lead a number but not follow it or stand after the sign, and a tab is not a
    // blank. Blanks alone are refused although the empty text is 0. Hexadecimal does not wrap:
    // "$FFFFFFFF" is too large, not -1.
    const char* cases[] = {"2147483648", "$FFFFFFFF", "$80000000", "-2147483649", "12x", "+",  "-", "$",
                           "1.5",        "- 5",       "5 ",        "\t5",         "$G", "  ", "++1"};
    for (const char* text : cases) {
        ResetFake();
        EXPECT_EQ(StopCode([&] { NumArg(text); }), 2) << text;
        EXPECT_EQ(Fake().Con, " TEMPORAX: \""s + text + "\" Bad number\n") << text;
    }
}

TEST_F(SettingsTest, NumArgCutsTo32Characters) {
    // 40 digits: the first 32 are read, and shown.
    std::string digits = "1234567890123456789012345678901234567890";
    // Even cut to 32 digits the number is far beyond 32 bits, hence the stop.
    EXPECT_EQ(StopCode([&] { NumArg(TextView(digits.data(), 40)); }), 2);
    EXPECT_EQ(Fake().Con, " TEMPORAX: \"" + digits.substr(0, 32) + "\" Bad number\n");
    // 32 characters that make a number, then rubbish that is cut away.
    std::string padded = std::string(30, ' ') + "42" + "xyz";
    // 30 blanks and "42" fill the 32 characters exactly, so "xyz" is never looked at; uncut, it
    // would stop with 2 as "12x" does.
    EXPECT_EQ(NumArg(TextView(padded.data(), static_cast<uint8_t>(padded.size()))), 42);
}

TEST_F(SettingsTest, NumArgFromTheEnvironment) {
    FakeProcesses({"N=  42", "T=42 ", "H=$1f", "M=-2147483648", "L=" + std::string(40, '7')});
    EXPECT_EQ(NumArg("#+N"), 42);
    // The value is read as a number first and the mark applied afterwards, so "#-H" turns $1f, 31,
    // into -31.
    EXPECT_EQ(NumArg("#-N"), -42);
    EXPECT_EQ(NumArg("#xN"), 42);   // any mark but "-" keeps the sign
    EXPECT_EQ(NumArg("#+n"), 42);   // names are upper-cased
    EXPECT_EQ(NumArg("#-H"), -31);
    EXPECT_EQ(NumArg("#+MISSING"), 0);
    EXPECT_EQ(NumArg("#+M"), INT32_MIN);
    // The empty name: no variable has it.
    for (const char* text : {"#", "#+", "#-"}) EXPECT_EQ(NumArg(text), 0) << text;
    // A missing variable is a silent 0, with no message on the console.
    EXPECT_EQ(Fake().Con, "");

    // The value, not the argument, is shown.
    EXPECT_EQ(StopCode([] { NumArg("#+T"); }), 2);
    EXPECT_EQ(Fake().Con, " TEMPORAX: \"42 \" Bad number\n");
    // Without this the next message would be added to the one just checked.
    Fake().Con.clear();
    EXPECT_EQ(StopCode([] { NumArg("#+L"); }), 2);
    // The 32 character limit holds for a variable's value too: 40 sevens are shown as 32.
    EXPECT_EQ(Fake().Con, " TEMPORAX: \"" + std::string(32, '7') + "\" Bad number\n");
    // Negating -2147483648 overflows.
    EXPECT_EQ(StopCode([] { NumArg("#-M"); }), 215);
    // The text itself is a valid number, as "#+M" shows, so this is the overflow stop 215 and not
    // the bad number stop 2.
    EXPECT_EQ(Fake().Out, "Runtime error 215 at NumArg.\n");
}

TEST_F(SettingsTest, NumArgReadsAtTheEnvironmentLevel) {
    FakeProcesses({"N=8"}, 16, {"N=5"}, 16);
    // The initial level, 8, reaches the top-level process's block, where N is 8; level 0 below
    // reads the program's own, where N is 5.
    EXPECT_EQ(NumArg("#+N"), 8);
    Settings.EnvLevel = 0;
    EXPECT_EQ(NumArg("#+N"), 5);
    // A block of another owner reads "$0", which is 0, after the status line.
    FakeLayout().SetOwner(FakeLayout().Word(Fake().Psp, 0x2C), 0x7777);
    EXPECT_EQ(NumArg("#+N"), 0);
    EXPECT_EQ(Fake().Con, " TEMPORAX: Environ Status = 2 OK=FALSE N=$0\n");
    Settings.EnvLevel = -1;
    EXPECT_EQ(StopCode([] { NumArg("#+N"); }), 201);
}

// --- SepArg --------------------------------------------------------------------

TEST_F(SettingsTest, SepArg) {
    // An empty argument gives a blank, a leading digit gives no separator at all, and anything
    // else gives its first character.
    const std::pair<const char*, const char*> cases[] = {
        {"", " "}, {"0", ""}, {"9x", ""}, {"_x", "_"}, {"/", "/"}, {"\t", "\t"}, {"-", "-"},
    };
    for (const auto& [arg, want] : cases) {
        // Starts from a character that no row expects, so a SepArg that left it untouched would
        // fail every row.
        Text<1> sep("?");
        SepArg(arg, sep);
        EXPECT_EQ(Str(sep), want) << arg;
    }
}

// --- The commands ----------------------------------------------------------------

TEST_F(SettingsTest, EachCommandSetsItsField) {
    struct Case {
        const char* Word;
        std::function<bool()> Holds;
        // Where the field's initial value is the one the command gives, the
        // case starts from another, so that the command must change it.
        std::function<void()> Before = [] {};
    };
    // The negative odd rows matter because -1 % 2 is -1 in C++: a test for a remainder of 1 would
    // miss "A-1" and "X-1". "B" without a number gives 0, not the initial 1, and the zone names
    // are cut to 10 characters.
    const Case cases[] = {
        {"$", [] { return Settings.Base == 16; }},
        {"$$", [] { return Settings.Base == 36; }},
        {"$1", [] { return Settings.Base == 16; }},
        {"$$$", [] { return Settings.Base == 16; }},
        {"#", [] { return Settings.Base == 10; }, [] { Settings.Base = 36; }},
        {"#16", [] { return Settings.Base == 10; }, [] { Settings.Base = 16; }},
        {"&ABCDEFGHIJKL", [] { return Str(Settings.ZoneNames) == "ABCDEFGHIJ"; }},
        {"&", [] { return Settings.ZoneNames.Empty(); }, [] { Settings.ZoneNames = Text<10>("GMT  BST"); }},
        {":0", [] { return Settings.RandomRange == 0; }, [] { Settings.RandomRange = 500; }},
        {":65535", [] { return Settings.RandomRange == 65535; }},
        {":$10", [] { return Settings.RandomRange == 16; }},
        {"A1", [] { return Settings.SummerVariant; }},
        {"A-1", [] { return Settings.SummerVariant; }},
        {"A2", [] { return !Settings.SummerVariant; }, [] { Settings.SummerVariant = true; }},
        {"B0", [] { return Settings.CopyFrom == 0; }},
        {"B", [] { return Settings.CopyFrom == 0; }},
        {"B255", [] { return Settings.CopyFrom == 255; }},
        {"F65535", [] { return Settings.FormFlags == 65535; }},
        {"F$101", [] { return Settings.FormFlags == 257; }},
        {"G", [] { return Settings.EnvLevel == 0; }},
        {"G-1", [] { return Settings.EnvLevel == -1; }},
        {"G-32768", [] { return Settings.EnvLevel == -32768; }},
        {"G32767", [] { return Settings.EnvLevel == 32767; }},
        {"I", [] { return Str(Settings.SepDateTime) == " "; }},
        {"I0", [] { return Settings.SepDateTime.Empty(); }},
        {"I_x", [] { return Str(Settings.SepDateTime) == "_"; }},
        {"J/", [] { return Str(Settings.SepDate) == "/"; }},
        {"J5", [] { return Settings.SepDate.Empty(); }},
        {"K.", [] { return Str(Settings.SepTime) == "."; }},
        {"K", [] { return Str(Settings.SepTime) == " "; }},
        {"L0", [] { return Settings.CopyLen == 0; }},
        {"L10", [] { return Settings.CopyLen == 10; }},
        {"X3", [] { return Settings.Trace; }},
        {"X-1", [] { return Settings.Trace; }},
        {"x1", [] { return Settings.Trace; }},
    };
    for (const Case& c : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        // Must follow ResetFake, which would put the initial value back.
        c.Before();
        EXPECT_EQ(Word(c.Word), -1) << c.Word;
        EXPECT_TRUE(c.Holds()) << c.Word;
    }
    // Tracing goes off again with even numbers and with no number.
    for (const char* off : {"X2", "X0", "X"}) {
        Settings.Trace = true;
        Fake().Con.clear();
        EXPECT_EQ(Word(off), -1) << off;
        EXPECT_FALSE(Settings.Trace) << off;
        // The word that turns tracing off shows no moment itself, so the setting is looked at
        // after the word has run.
        EXPECT_EQ(Fake().Con, "") << off;
    }
}

TEST_F(SettingsTest, TheInitialSettings) {
    // These are the values ResetFake leaves. The rows above lean on them: "B0" needs no other
    // start because CopyFrom begins at 1.
    EXPECT_EQ(Settings.Base, 10);
    EXPECT_EQ(Settings.RandomRange, 0);
    EXPECT_EQ(Settings.EnvLevel, 8);
    EXPECT_EQ(Str(Settings.SepDateTime), "T");
    EXPECT_EQ(Str(Settings.SepDate), "-");
    EXPECT_EQ(Str(Settings.SepTime), ":");
    EXPECT_EQ(Settings.FormFlags, 0);
    EXPECT_EQ(Settings.CopyFrom, 1);
    EXPECT_EQ(Settings.CopyLen, 255);
    EXPECT_FALSE(Settings.Trace);
    EXPECT_FALSE(Settings.SummerVariant);
    EXPECT_TRUE(Settings.ZoneNames.Empty());
    EXPECT_TRUE(Settings.EnvUpper);
}

TEST_F(SettingsTest, TheRandomRangeQuestion) {
    Settings.RandomRange = 99;
    EXPECT_EQ(Word(":"), -1);
    EXPECT_EQ(Word("::"), -1);
    EXPECT_EQ(Word("::5"), -1);
    // A bare ":" is a question, not a range of 0, unlike "B" or "L" style numbers that may be left
    // out; the range stays 99.
    EXPECT_EQ(Fake().Out, "??\n??\n??\n");
    EXPECT_EQ(Settings.RandomRange, 99);
}

TEST_F(SettingsTest, OutOfRangeStopsLeaveTheFieldAsItWas) {
    // Mostly one step past an end: 65536 for 16 bits, 256 for a byte, 32768 and -32769 for the
    // signed level. The second text is the place named in the stop message, which is the field.
    const std::pair<const char*, const char*> cases[] = {
        {":65536", "RandomRange"}, {":-1", "RandomRange"}, {"B256", "CopyFrom"}, {"B-1", "CopyFrom"},
        {"L-1", "CopyLen"},        {"L256", "CopyLen"},    {"F65536", "FormFlags"}, {"F-1", "FormFlags"},
        {"G32768", "EnvLevel"},    {"G-32769", "EnvLevel"},
    };
    for (const auto& [word, where] : cases) {
        ResetFake();
        LoadNow(WorkMoment);
        // A copy by value, taken after the reset. All five numeric fields are compared with it, so
        // a write to the wrong one shows as well.
        SettingsRecord before = Settings;
        EXPECT_EQ(Word(word), 201) << word;
        EXPECT_EQ(Fake().Out, "Runtime error 201 at "s + where + ".\n") << word;
        EXPECT_EQ(Settings.RandomRange, before.RandomRange) << word;
        EXPECT_EQ(Settings.CopyFrom, before.CopyFrom) << word;
        EXPECT_EQ(Settings.CopyLen, before.CopyLen) << word;
        EXPECT_EQ(Settings.FormFlags, before.FormFlags) << word;
        EXPECT_EQ(Settings.EnvLevel, before.EnvLevel) << word;
    }
    // Not a number: nothing of the command takes effect.
    ResetFake();
    LoadNow(WorkMoment);
    EXPECT_EQ(Word("B1x"), 2);
    EXPECT_EQ(Settings.CopyFrom, 1);
    // Reading just the leading 1 would be odd and switch tracing on, so the check below shows that
    // no part of a bad number is used.
    EXPECT_EQ(Word("X1.5"), 2);
    EXPECT_FALSE(Settings.Trace);
}

TEST_F(SettingsTest, ANegativeLevelStopsTheNextEnvironmentRead) {
    FakeProcesses({"N=3"});
    // The command accepts any level that fits the field; a negative one stops later, in GetEnvVar,
    // when a variable is wanted.
    EXPECT_EQ(Word("G-1"), -1);
    EXPECT_EQ(Word("X#+N"), 201);
    EXPECT_EQ(Fake().Out, "Runtime error 201 at GetEnvVar.\n");
}

TEST_F(SettingsTest, TraceShowsTheMomentAfterEveryWord) {
    FakeProcesses({"N=3"});
    // The value 3 is odd, so this turns tracing on through an environment argument.
    EXPECT_EQ(Word("X#+N"), -1);
    EXPECT_EQ(Word("B7"), -1);
    EXPECT_EQ(Word(";"), -1);
    EXPECT_EQ(Word("X#-N"), -1);  // -3 is odd: still on
    EXPECT_EQ(Word("X"), -1);
    EXPECT_EQ(Word("="), -1);
    // 12:34:56 is 12 * 3600 + 34 * 60 + 56 = 45296 seconds, and month and day are not padded.
    const std::string trace = " TEMPORAX:  2006 4 29, 45296\n";
    // Six words give three lines: the last two end with tracing off, and one of the four before
    // them adds none.
    EXPECT_EQ(Fake().Con, trace + trace + trace);
}

}  // namespace
