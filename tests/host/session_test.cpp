// The host's emulated DOS memory with its session file, end to end inside one
// process: each run is a death-test child (the host ends every run through
// _exit), with a clean process environment and the session file in a fresh
// folder; the parent then reads what the run left in the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "channels/run_error.h"
#include "envblock/env_access.h"
#include "envblock/own_var.h"
#include "interp/program.h"
#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/emulated/session_file.h"

// What main.cpp provides to the host platform, which this test replaces.
int HostArgc = 0;
char** HostArgv = nullptr;
uint32_t ParamCount() { return 0; }
bool ParamStr(uint32_t, Text<255>& out) {
    out.Clear();
    return true;
}

namespace {

using namespace std::string_literals;

// A run's own verdict as its exit code, read by the parent's ExitedWithCode.
[[noreturn]] void HaltWith(int code) { Halt(static_cast<ExitCode>(code)); }
constexpr int SessionFileExitCode = static_cast<int>(ExitCode::SessionFile);
// The session format's fixed buffers as the tests' strings.
std::vector<std::string> Texts(const char* p, uint32_t size) {
    std::vector<std::string> out;
    const char* end = p + size;
    const char* t;
    uint32_t n;
    while (NextText(p, end, t, n)) out.emplace_back(t, n);
    return out;
}

struct Change {
    bool Set;
    std::string Text;
    bool operator==(const Change&) const = default;
};

std::vector<Change> Changes(const ChangeList& list) {
    std::vector<Change> out;
    for (const std::string& r : Texts(list.Text.Data, list.Text.Size)) out.push_back(Change{r[0] == 's', r.substr(1)});
    return out;
}

bool Parse(const std::string& text, SessionState& st, std::string& error) {
    SessionError e;
    bool ok = ParseSession(text.data(), static_cast<uint32_t>(text.size()), st, e);
    error.assign(e.Data, e.Size);
    return ok;
}

// Room for a formatted session file, as the program lends it.
Room& FormatRoom() {
    static char text[MaxSessionFileBytes];
    static Room out;
    out.Lend(text, sizeof text);
    return out;
}

std::string Format(const SessionState& st) {
    Room& out = FormatRoom();
    EXPECT_TRUE(FormatSession(st, out));
    return std::string(out.Data, out.Size);
}

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/temporax-session-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }

    // In the child: the run's environment is exactly these entries and the
    // session file s.dosmem in the test's folder.
    void StartRun(const char* sessionPath = "s.dosmem") const {
        if (chdir(dir_.c_str()) != 0) _exit(90);
        // Run-time error lines would go to the test's own output.
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(90);
        clearenv();
        setenv("A", "1", 1);
        setenv("TEMPORAX_DOSMEM", sessionPath, 1);
    }
    // The file as the last run left it; every file a run writes is one the
    // reader takes.
    std::string FileText() const {
        std::ifstream f(dir_ + "/s.dosmem", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string text = s.str();
        if (!text.empty() && text != written_) {
            static SessionState st;
            std::string error;
            EXPECT_TRUE(Parse(text, st, error)) << error << " in\n" << text;
        }
        return text;
    }
    // The capacity of a new session: the process environment (A=1, the
    // session's absolute path, and `more` bytes of other entries) with its
    // terminator and 1 KiB to spare, in whole paragraphs.
    std::string NewCapacity(size_t more = 0) const {
        size_t used = 4 + std::string("TEMPORAX_DOSMEM=" + dir_ + "/s.dosmem").size() + 1 + more + 1 + 1024;
        return std::to_string((used + 15) / 16 * 16);
    }
    void SetFileText(const std::string& text) {
        std::ofstream(dir_ + "/s.dosmem", std::ios::binary) << text;
        written_ = text;
    }

    std::string dir_;
    // The text the test itself wrote, which may be damaged on purpose.
    std::string written_ = "\x01";
};

const std::string Header =
    "temporax-session 3\n"
    "# The DOS session of temporax (TEMPORAX_DOSMEM): what the session changed\n"
    "# in the top-level command interpreter's environment block, which each\n"
    "# run makes of the process environment. In an entry \\\\ is a backslash\n"
    "# and \\xHH the byte HH; a space at either end is written \\x20. The\n"
    "# last line is \"end\": a file without it is cut short.\n";

void WriteVar(uint16_t level, TextView name, TextView value) {
    Text<255> v(value);
    if (EnvAccess(AncestorLevel{level}, true, name, v, true) != EnvOk) _exit(91);
}

bool ReadsAs(TextView name, TextView want) {
    Text<255> v;
    GetEnvVar(name, v);
    return v.View() == want;
}

TEST_F(Session, AWriteIsSavedWhenALaterWordFailsAndReadByTheNextRun) {
    EXPECT_EXIT(
        {
            StartRun();
            WriteVar(8, "v1", " hello\\\x01 ");
            DoCommand("%");  // Bad option: the run ends with exit code 3
        },
        ::testing::ExitedWithCode(3), "% = Bad option");
    // Only the run's change is kept, not the process environment. A space
    // inside an entry stands as it is; one at its end is escaped.
    const std::string saved = Header +
                              "dos 5.00\n"
                              "capacity " + NewCapacity() + "\n"
                              "set V1= hello\\\\\\x01\\x20\n"
                              "end\n";
    EXPECT_EQ(FileText(), saved);

    EXPECT_EXIT(
        {
            StartRun();
            HaltWith(ReadsAs("V1", " hello\\\x01 ") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A run that wrote nothing leaves the file as it was.
    EXPECT_EQ(FileText(), saved);
}

TEST_F(Session, EveryWayOutSaves) {
    SetFileText("temporax-session 2\ndos 3.30\ncapacity 64\nset B=2\nunset A\n");
    EXPECT_EXIT(
        {
            StartRun();
            WriteVar(8, "C", "3");
            RunError(ErrRange, "Test");
        },
        ::testing::ExitedWithCode(201), "");
    // A file of format 2 (1.0.0's) is saved in format 3, with its end line.
    EXPECT_EQ(FileText(), Header + "dos 3.30\ncapacity 64\nset B=2\nunset A\nset C=3\nend\n");

    EXPECT_EXIT(
        {
            StartRun();
            WriteVar(8, "B", "");
            ShowBanner();
        },
        ::testing::ExitedWithCode(0), "TEMPORAX 16-bit");
    EXPECT_EQ(FileText(), Header + "dos 3.30\ncapacity 64\nunset A\nset C=3\nunset B\nend\n");

    // The version of the session is the one the run sees.
    EXPECT_EXIT(
        {
            StartRun();
            DosVersion v = GetDosVersion();
            HaltWith(v.Major == 3 && v.Minor == 30 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Session, OnlyTheSessionsChangesReachTheFile) {
    EXPECT_EXIT(
        {
            StartRun();
            setenv("TOKEN", "secret-1", 1);
            setenv("KEEP", "process", 1);
            WriteVar(8, "KEEP", "session");
            WriteVar(8, "A", "");
            HaltWith(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileText(), Header + "dos 5.00\ncapacity " + NewCapacity(15 + 13) + "\nset KEEP=session\nunset A\nend\n");
    // The next run's process environment, with the session's changes.
    EXPECT_EXIT(
        {
            StartRun();
            setenv("TOKEN", "secret-2", 1);
            setenv("KEEP", "process", 1);
            HaltWith(ReadsAs("TOKEN", "secret-2") && ReadsAs("KEEP", "session") && ReadsAs("A", "") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileText().find("secret"), std::string::npos);
}

TEST_F(Session, TheProgramsOwnBlockIsACopyThatLevelZeroWrites) {
    EXPECT_EXIT(
        {
            StartRun();
            Text<255> v;
            OwnEnvVar("a", v);
            if (!(v.View() == TextView("1"))) HaltWith(1);
            WriteVar(0, "own", "x");
            WriteVar(0, "A", "");
            OwnEnvVar("Own", v);
            if (!(v.View() == TextView("x"))) HaltWith(2);
            OwnEnvVar("A", v);
            if (!v.Empty()) HaltWith(3);
            // What a child inherits: this run's level-0 writes and removals.
            static ChangeList own;
            HostOwnChanges(own);
            if (Changes(own) != std::vector<Change>{{true, "OWN=x"}, {false, "A"}}) HaltWith(4);
            // The top-level block did not change.
            HaltWith(ReadsAs("A", "1") && ReadsAs("OWN", "") ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
    // Level 0 is not the session: the file holds the top-level block only.
    EXPECT_EQ(FileText().find("OWN"), std::string::npos);
}

TEST_F(Session, ASessionThatCannotBeSavedIsReported) {
    EXPECT_EXIT(
        {
            StartRun("no-such-folder/s.dosmem");
            WriteVar(8, "C", "3");
            HaltWith(0);
        },
        ::testing::ExitedWithCode(SessionFileExitCode),
        "^ TEMPORAX: cannot read the session file no-such-folder/s.dosmem: No such file or directory\n$");
    // The folder goes while the run holds the session: the save has nowhere to go.
    EXPECT_EXIT(
        {
            StartRun("gone/s.dosmem");
            if (mkdir("gone", 0700) != 0) _exit(92);
            WriteVar(8, "C", "3");
            if (unlink("gone/s.dosmem") != 0 || rmdir("gone") != 0) _exit(93);
            HaltWith(0);
        },
        ::testing::ExitedWithCode(SessionFileExitCode),
        "^ TEMPORAX: cannot save the session file gone/s.dosmem: No such file or directory\n$");
}

TEST_F(Session, ADamagedSessionIsRefusedAndKept) {
    const std::string damaged = "temporax-session 3\ndos 5.00\ncapacity 64\nset A=\\x00\nend\n";
    SetFileText(damaged);
    EXPECT_EXIT(
        {
            StartRun();
            Text<255> v;
            GetEnvVar("A", v);
            HaltWith(0);
        },
        ::testing::ExitedWithCode(SessionFileExitCode),
        "the session file s.dosmem is damaged \\(line 4: a zero byte cannot stand in an entry\\)");
    EXPECT_EQ(FileText(), damaged);
}

TEST(SessionFormat, EveryByteButZeroSurvivesTheRoundTrip) {
    static SessionState st;
    st.Reset();
    st.DosMajor = 3;
    st.DosMinor = 25;
    st.Capacity = 32768;
    std::string all = "ALL=";
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    for (const std::string& e : {all, " lead=1"s, "trail= "s, " = "s, "\\x41=\\"s, "X=="s, "PATH=C:\\DOS;C:\\BIN"s,
                                 "#not=a remark"s})
        st.Changes.Add(true, e.data(), e.size());
    st.Changes.Add(false, " NAME\\", 6);
    std::string text = Format(st);
    // Only printable ASCII and line ends reach the file.
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    static SessionState back;
    std::string error;
    ASSERT_TRUE(Parse(text, back, error)) << error;
    EXPECT_TRUE(back == st);
    EXPECT_EQ(Changes(back.Changes), Changes(st.Changes));
}

// Whatever two blocks hold (entries without "=", with an empty name, with
// every byte but zero), the changes recorded between them are saved as a
// file the reader takes, and read back as they were.
TEST(SessionFormat, WhatIsRecordedIsAlwaysReadBack) {
    std::mt19937 rng(23);
    auto entry = [&] {
        std::string e;
        int n = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) e += static_cast<char>(1 + rng() % 255);
        if (rng() % 4 != 0) e.insert(rng() % (e.size() + 1), "=");
        return e;
    };
    static EntryList from, to;
    static SessionState st, back;
    for (int round = 0; round < 300; ++round) {
        from.Clear();
        to.Clear();
        for (int k = static_cast<int>(rng() % 40); k > 0; --k) {
            std::string e = entry();
            from.Add(e.data(), e.size());
            if (rng() % 3 != 0) to.Add(e.data(), e.size());
        }
        for (int k = static_cast<int>(rng() % 20); k > 0; --k) {
            std::string e = entry();
            to.Add(e.data(), e.size());
        }
        st.Reset();
        st.Capacity = 32768;
        RecordChanges(from, to, st.Changes);
        std::string text = Format(st), error;
        ASSERT_TRUE(Parse(text, back, error)) << error << " in\n" << text;
        ASSERT_EQ(Changes(back.Changes), Changes(st.Changes));
    }
}

// The changes between two blocks, against a model that keeps each name's
// last entry in a map: a name whose last entry differs is set (in the order
// of those last entries), one that is gone is unset (at its first entry),
// and an earlier change of a name changed now drops out of the list.
TEST(SessionFormat, RecordedChangesFollowTheLastEntryOfEachName) {
    std::mt19937 rng(31);
    auto name = [&] { return std::string(1, static_cast<char>('A' + rng() % 6)); };
    auto entry = [&] {
        switch (rng() % 8) {
        case 0: return name();                 // no "=": no set line holds it
        case 1: return "=" + name();           // an empty name
        default: return name() + "=" + std::to_string(rng() % 3);
        }
    };
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    static EntryList from, to;
    static ChangeList changes;
    for (int round = 0; round < 2000; ++round) {
        from.Clear();
        to.Clear();
        changes.Clear();
        std::vector<std::string> f, t;
        std::vector<Change> earlier;
        for (int k = static_cast<int>(rng() % 8); k > 0; --k) f.push_back(entry());
        t = f;
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
            if (!t.empty() && rng() % 2 == 0) t.erase(t.begin() + static_cast<long>(rng() % t.size()));
            else t.push_back(entry());
        }
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
            bool set = rng() % 2 == 0;
            earlier.push_back(Change{set, set ? name() + "=old" : name()});
        }
        for (const auto& e : f) from.Add(e.data(), e.size());
        for (const auto& e : t) to.Add(e.data(), e.size());
        for (const auto& c : earlier) changes.Add(c.Set, c.Text.data(), c.Text.size());

        std::map<std::string, std::string> lastFrom, lastTo;
        for (const auto& e : f) lastFrom[nameOf(e)] = e;
        for (const auto& e : t) lastTo[nameOf(e)] = e;
        std::vector<Change> now;
        std::set<std::string> changed;
        for (size_t k = 0; k < t.size(); ++k) {
            std::string n = nameOf(t[k]);
            bool last = true;
            for (size_t j = k + 1; j < t.size(); ++j) last = last && nameOf(t[j]) != n;
            if (n.empty() || n == t[k] || !last) continue;
            auto was = lastFrom.find(n);
            if (was != lastFrom.end() && was->second == t[k]) continue;
            now.push_back(Change{true, t[k]});
            changed.insert(n);
        }
        for (const auto& e : f) {
            std::string n = nameOf(e);
            if (n.empty() || lastTo.count(n) != 0 || changed.count(n) != 0) continue;
            now.push_back(Change{false, n});
            changed.insert(n);
        }
        std::vector<Change> expected;
        for (const auto& c : earlier)
            if (changed.count(nameOf(c.Text)) == 0) expected.push_back(c);
        expected.insert(expected.end(), now.begin(), now.end());

        RecordChanges(from, to, changes);
        ASSERT_EQ(Changes(changes), expected) << "round " << round;
        ASSERT_FALSE(changes.Text.Over);
    }
}

// A change that finds the list full is not dropped unsaid: the list is no
// longer whole, and the session is not written from it.
TEST(SessionFormat, AChangeWithoutRoomStopsTheSave) {
    static SessionState st;
    st.Reset();
    st.Capacity = 32768;
    std::string filler(250, 'N');
    while (st.Changes.Add(false, filler.data(), filler.size())) {
    }
    while (st.Changes.Add(false, "N", 1)) {
    }
    static EntryList from, to;
    from.Clear();
    to.Clear();
    to.Add("NEW=1", 5);
    RecordChanges(from, to, st.Changes);
    EXPECT_TRUE(st.Changes.Text.Over);
    EXPECT_FALSE(FormatSession(st, FormatRoom()));
}

TEST(SessionFormat, DamagedTextsNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "line 1: the file is empty"},
        {"temporax-session 4\n", "line 1: not a session file"},
        // The first format, never shipped, is no session file.
        {"temporax-session 1\ndos 5.00\ncapacity 16\nentry A=1\n", "line 1: not a session file"},
        {"temporax-session 2\ndos 5.00\ncapacity 16\nset B=tru", "line 4: the last line has no line end"},
        {"temporax-session 2\ndos 5.00\ncapacity 16\nentry A=1\n", "line 4: not a \"dos\", \"capacity\", \"set\""},
        {"temporax-session 2\ndos 5.00\ncapacity 16\nset A=1234567890123\n", "line 4: the entries take 17"},
        {"temporax-session 2\ndos 5.00\ncapacity 16\nunset \\x00\n", "line 4: a zero byte"},
        {"temporax-session 2\ncapacity 16\n", "line 2: no \"dos\" line"},
        {"temporax-session 2\ndos 5.00\n", "line 2: no \"capacity\" line"},
        {"temporax-session 2\ndos 5.0\ncapacity 16\n", "line 2: the DOS version"},
        {"temporax-session 2\ndos 256.00\ncapacity 16\n", "line 2: the DOS version"},
        {"temporax-session 2\ndos 5.00\ndos 5.00\n", "line 3: a second \"dos\" line"},
        {"temporax-session 2\ndos 5.00\ncapacity 32784\n", "line 3: the capacity"},
        {"temporax-session 2\ndos 5.00\ncapacity 0\n", "line 3: the capacity"},
        {"temporax-session 2\ndos 5.00\ncapacity 16\nset \n", "line 4: an entry cannot be empty"},
        {"temporax-session 2\ndos 5.00\ncapacity 16\nset A\\x4\n", "line 4: a backslash"},
        {"temporax-session 2\ndos 5.00\ncapacity 16\n set A=1\n", "line 4: not a"},
    };
    for (const auto& [text, want] : cases) {
        static SessionState st;
        std::string error;
        EXPECT_FALSE(Parse(text, st, error)) << text;
        EXPECT_EQ(error.rfind(want, 0), 0u) << text << " gave " << error;
    }
    // 14 bytes of entry, its zero byte and the terminator fill 16 exactly.
    static SessionState st;
    std::string error;
    EXPECT_TRUE(Parse("temporax-session 2\ndos 5.00\ncapacity 16\nset A=123456789012\n", st, error)) << error;
}

}  // namespace
