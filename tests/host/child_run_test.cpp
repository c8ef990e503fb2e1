// What a `!` child inherits on the hosted builds, run for real through
// /bin/sh: each run is a death-test child (the host ends every run through
// _exit) in a fresh folder, and the parent reads what the `!` child wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "envblock/env_access.h"
#include "platform/dos_services.h"
#include "platform/emulated/child_run.h"

namespace {

class ChildRun : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/temporax-child-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }

    // In the death-test child: a clean environment without a session.
    void StartRun() const {
        if (chdir(dir_.c_str()) != 0) _exit(90);
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(90);
        clearenv();
        setenv("X", "old", 1);
        setenv("GONE", "here", 1);
    }
    // The entries the `!` child saw, as `env` lists them (one a line).
    std::set<std::string> ChildSaw() const {
        std::ifstream f(dir_ + "/child.txt");
        std::set<std::string> out;
        for (std::string line; std::getline(f, line);) out.insert(line);
        return out;
    }
    std::string dir_;
};

void WriteVar(uint16_t level, TextView name, TextView value) {
    Text<255> v(value);
    if (EnvAccess(AncestorLevel{level}, true, name, v, true) != EnvOk) _exit(91);
}

[[noreturn]] void RunEnv() {
    uint16_t error = RunProgram("/bin/sh", " /C env > child.txt");
    Halt(static_cast<ExitCode>(error == 0 ? 0 : 100 + error));
}

}  // namespace

TEST_F(ChildRun, TheChildInheritsTheLevelZeroWritesAndRemovals) {
    EXPECT_EXIT(
        {
            StartRun();
            WriteVar(0, "X", "new");
            WriteVar(0, "GONE", "");
            WriteVar(0, "ADDED", "0");
            RunEnv();
        },
        ::testing::ExitedWithCode(0), "");
    std::set<std::string> saw = ChildSaw();
    EXPECT_TRUE(saw.count("X=new")) << "level 0 writes reach the child";
    EXPECT_TRUE(saw.count("ADDED=0"));
    EXPECT_FALSE(saw.count("X=old"));
    for (const std::string& e : saw) EXPECT_NE(e.rfind("GONE=", 0), 0u) << e;
    EXPECT_TRUE(saw.count("TEMPORAX_NESTING=1"));
}

TEST_F(ChildRun, AWriteAtLevelOneReachesTheChildOnlyThroughTheSession) {
    // No session here: the top-level block ends with the run, as the
    // console says, and the child sees the process's X.
    EXPECT_EXIT(
        {
            StartRun();
            WriteVar(1, "X", "top");
            RunEnv();
        },
        ::testing::ExitedWithCode(0), "no session keeps X");
    std::set<std::string> saw = ChildSaw();
    EXPECT_TRUE(saw.count("X=old"));
    EXPECT_FALSE(saw.count("X=top"));
}

TEST_F(ChildRun, TheWholeProcessEnvironmentReachesTheChild) {
    // 200 KiB in 2,000 variables, far past the 32 KiB block; the last one
    // set does not fit the block, which the console says once.
    EXPECT_EXIT(
        {
            StartRun();
            std::string value(100, 'v');
            for (int k = 0; k < 2000; ++k) setenv(("BIG" + std::to_string(k)).c_str(), value.c_str(), 1);
            Text<255> v;
            GetEnvVar("BIG1999", v);
            if (!v.Empty()) _exit(92);
            RunEnv();
        },
        ::testing::ExitedWithCode(0),
        "^ TEMPORAX: the process environment passes the 32 KiB DOS block: BIG[0-9]+ and [0-9]+ more variables read "
        "as unset, and a ! child still gets them\n$");
    std::set<std::string> saw = ChildSaw();
    for (int k = 0; k < 2000; ++k) EXPECT_TRUE(saw.count("BIG" + std::to_string(k) + "=" + std::string(100, 'v'))) << k;
}

TEST_F(ChildRun, RunsNestAtMostSixteenDeep) {
    // The 15 enclosing runs and this one are the limit: no child starts,
    // "not enough memory", as DOS refuses a child it has no memory for.
    EXPECT_EXIT(
        {
            StartRun();
            setenv(NestingVariable, "15", 1);
            RunEnv();
        },
        ::testing::ExitedWithCode(108), "");
    EXPECT_EXIT(
        {
            StartRun();
            setenv(NestingVariable, "14", 1);
            RunEnv();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(ChildSaw().count("TEMPORAX_NESTING=15"));
}

TEST(EnclosingRuns, OnlyASmallNumberCounts) {
    struct Case {
        const char* Value;
        unsigned Runs;
    };
    const Case cases[] = {{"", 0}, {"0", 0}, {"7", 7}, {"15", 15}, {"017", 17}, {"x", 0}, {"1x", 0}, {"-1", 0},
                          {"99999999999999999999", 0}, {" 3", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(EnclosingRuns(c.Value, static_cast<uint32_t>(std::strlen(c.Value))), c.Runs) << c.Value;
}
