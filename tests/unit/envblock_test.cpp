// Finding an ancestor's environment block and reading and writing one variable
// in it, on layouts built in the fake platform's memory. Every write is checked
// against the exact bytes the block must then hold, and against the rest of
// memory, which must not change.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "envblock/env_access.h"
#include "envblock/find_env_block.h"
#include "envblock/own_var.h"
#include "envblock/psp_chain.h"
#include "fake_platform.h"

namespace {

using namespace std::string_literals;

std::string BlockBytes(uint16_t segment, uint32_t count) { return ReadBytes(FakeLayout(), segment, count); }

// Entries of at least one byte, each ended by a zero byte, and an empty entry
// (or a zero byte at offset 0) within the size.
::testing::AssertionResult WellFormed(uint16_t segment, uint16_t size) {
    std::string bytes = BlockBytes(segment, size);
    if (!bytes.empty() && bytes[0] == '\0') return ::testing::AssertionSuccess();
    for (size_t k = 1; k < bytes.size(); ++k)
        if (bytes[k] == '\0' && bytes[k - 1] == '\0') return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no terminating empty entry in " << ::testing::PrintToString(bytes);
}

class EnvBlockTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }

    // Writes through EnvAccess, then asserts the block well formed and every
    // byte of memory outside the block's size as it was.
    EnvStatus Write(uint16_t level, const std::string& name, const std::string& value) {
        EnvBlock block = FindEnvBlock(AncestorLevel{level});
        std::vector<uint8_t> before = Fake().Memory;
        Text<255> v(TextView(value.data(), static_cast<uint8_t>(value.size())));
        EnvStatus status =
            EnvAccess(AncestorLevel{level}, true, TextView(name.data(), static_cast<uint8_t>(name.size())), v,
                      Settings.EnvUpper);
        uint32_t from = DosLayout::Linear(block.Segment, 0);
        for (uint32_t a = 0; a < before.size(); ++a) {
            if (a >= from && a < from + block.Size) continue;
            if (Fake().Memory[a] != before[a]) {
                ADD_FAILURE() << "byte " << a << " beyond the block changed";
                break;
            }
        }
        if (block.Size != 0 && status != EnvNoEnd) {
            EXPECT_TRUE(WellFormed(block.Segment, block.Size));
        }
        if (status != EnvOk) {
            EXPECT_EQ(Fake().Memory, before) << "a failed write changed memory";
        }
        return status;
    }

    std::pair<EnvStatus, std::string> Read(uint16_t level, const std::string& name, const std::string& start = "") {
        Text<255> v(TextView(start.data(), static_cast<uint8_t>(start.size())));
        EnvStatus status =
            EnvAccess(AncestorLevel{level}, false, TextView(name.data(), static_cast<uint8_t>(name.size())), v,
                      Settings.EnvUpper);
        return {status, std::string(v.Data(), v.Size())};
    }
};

// --- FindEnvBlock --------------------------------------------------------------

TEST_F(EnvBlockTest, LevelsWalkTheChainToTheTopLevelInterpreter) {
    TwoProcesses p = FakeProcesses({"A=1"}, 16, {"B=2"}, 8);
    EXPECT_EQ(NthParent(0), p.OwnPsp);
    EXPECT_EQ(ParentOf(p.OwnPsp), p.TopPsp);
    EXPECT_EQ(ParentOf(p.TopPsp), p.TopPsp);
    EXPECT_EQ(EnvSegOf(p.OwnPsp), p.OwnEnv);

    EnvBlock own = FindEnvBlock(AncestorLevel{0});
    EXPECT_EQ(own.Segment, p.OwnEnv);
    EXPECT_EQ(own.Size, 8 * 16);
    // Level 1 is the parent; every deeper level stays at the interpreter that
    // names itself.
    for (uint16_t level : {uint16_t{1}, uint16_t{2}, uint16_t{8}, uint16_t{32767}}) {
        EnvBlock top = FindEnvBlock(AncestorLevel{level});
        EXPECT_EQ(top.Segment, p.TopEnv) << level;
        EXPECT_EQ(top.Size, 16 * 16) << level;
    }
    EXPECT_EQ(Read(0, "B"), std::make_pair(EnvOk, "2"s));
    EXPECT_EQ(Read(8, "A"), std::make_pair(EnvOk, "1"s));
    EXPECT_EQ(Read(8, "B"), std::make_pair(EnvOk, ""s));
}

TEST_F(EnvBlockTest, AChainEndingAtSegmentZeroHasNoAncestor) {
    TwoProcesses p = FakeProcesses({"A=1"});
    FakeLayout().SetWord(p.OwnPsp, PspParent, 0);
    EXPECT_EQ(FindEnvBlock(AncestorLevel{0}).Segment, p.OwnEnv);
    for (uint16_t level : {uint16_t{1}, uint16_t{8}}) {
        EnvBlock b = FindEnvBlock(AncestorLevel{level});
        EXPECT_EQ(b.Segment, 0) << level;
        EXPECT_EQ(b.Size, 0) << level;
    }
    EXPECT_EQ(Read(8, "A", "kept"), std::make_pair(EnvNoSegment, "kept"s));
    EXPECT_EQ(Write(8, "A", "2"), EnvNoSegment);

    // No own PSP at all.
    Fake().Psp = 0;
    EXPECT_EQ(FindEnvBlock(AncestorLevel{0}).Segment, 0);
}

TEST_F(EnvBlockTest, EnvironmentSegmentZeroTakesTheFollowingBlock) {
    // The interpreter's block is directly followed by its environment block.
    TwoProcesses p = FakeProcesses({"A=1"});
    FakeLayout().SetWord(p.TopPsp, PspEnvironment, 0);
    EnvBlock b = FindEnvBlock(AncestorLevel{8});
    EXPECT_EQ(b.Segment, p.TopEnv);
    EXPECT_EQ(b.Size, 256);
    // The following block belongs to another process: found, but size 0.
    FakeLayout().SetOwner(p.TopEnv, 0x1234);
    b = FindEnvBlock(AncestorLevel{8});
    EXPECT_EQ(b.Segment, p.TopEnv);
    EXPECT_EQ(b.Size, 0);
}

TEST_F(EnvBlockTest, Dos320To329TakeTheFollowingBlockWhateverThePspNames) {
    // The interpreter's PSP names a second block it also owns, placed after the
    // program's blocks; the block after its own holds other contents.
    TwoProcesses p = FakeProcesses({"WHICH=FOLLOWING"});
    DosLayout layout = FakeLayout();
    // The program's block gives up memory for one more block after it.
    layout.SetParagraphs(p.OwnPsp, 0x100);
    DosLayout more(Fake().Memory.data(), static_cast<uint16_t>(p.OwnPsp + 0x100));
    uint16_t named = more.Allocate(4, p.TopPsp);
    WriteBytes(layout, named, EnvBytes({"WHICH=NAMED"}));
    layout.SetWord(p.TopPsp, PspEnvironment, named);
    const struct {
        DosVersion Version;
        const char* Want;
    } cases[] = {
        {{3, 10}, "NAMED"}, {{3, 19}, "NAMED"}, {{3, 20}, "FOLLOWING"}, {{3, 25}, "FOLLOWING"},
        {{3, 29}, "FOLLOWING"}, {{3, 30}, "NAMED"}, {{4, 20}, "NAMED"},  {{5, 0}, "NAMED"},
    };
    for (const auto& c : cases) {
        Fake().Version = c.Version;
        EXPECT_EQ(Read(8, "WHICH").second, c.Want) << int(c.Version.Major) << "." << int(c.Version.Minor);
    }
}

TEST_F(EnvBlockTest, AForeignOwnerGivesSizeZeroAndDollarZero) {
    TwoProcesses p = FakeProcesses({"TIME=12:00"});
    FakeLayout().SetOwner(p.TopEnv, p.OwnPsp);
    EnvBlock b = FindEnvBlock(AncestorLevel{8});
    EXPECT_EQ(b.Segment, p.TopEnv);
    EXPECT_EQ(b.Size, 0);
    EXPECT_EQ(Read(8, "TIME"), std::make_pair(EnvNotOwned, "$0"s));
    EXPECT_EQ(Write(8, "TIME", "13:00"), EnvNotOwned);
    EXPECT_EQ(Write(8, "TIME", ""), EnvNotOwned);
}

TEST_F(EnvBlockTest, Stops) {
    TwoProcesses p = FakeProcesses({"A=1"});
    // A level is made from EnvLevel once, by the command: a negative one
    // stops there, named by the command.
    EXPECT_EQ(StopCode([] { AncestorLevelOf(-1, "CmdTest"); }), 201);
    EXPECT_EQ(Fake().Out, "Runtime error 201 at CmdTest.\n");
    EXPECT_EQ(StopCode([] { AncestorLevelOf(-32768, "CmdTest"); }), 201);
    EXPECT_EQ(AncestorLevelOf(0, "CmdTest").Links, 0);
    EXPECT_EQ(AncestorLevelOf(32767, "CmdTest").Links, 32767);
    Fake().Out.clear();

    // 4095 paragraphs are 65520 bytes; 4096 no longer fit 16 bits.
    DosLayout layout = FakeLayout();
    layout.SetParagraphs(p.TopEnv, 0x0FFF);
    EXPECT_EQ(FindEnvBlock(AncestorLevel{8}).Size, 65520);
    layout.SetParagraphs(p.TopEnv, 0x1000);
    EXPECT_EQ(StopCode([] { FindEnvBlock(AncestorLevel{8}); }), 215);

    // The block after a PSP's own block lies beyond segment FFFFh: a carry.
    layout.SetWord(p.TopPsp, PspEnvironment, 0);
    layout.SetParagraphs(p.TopPsp, static_cast<uint16_t>(0xFFFF - p.TopPsp));
    EXPECT_EQ(StopCode([] { FindEnvBlock(AncestorLevel{8}); }), 215);
    layout.SetParagraphs(p.TopPsp, static_cast<uint16_t>(0xFFFE - p.TopPsp));
    EXPECT_EQ(StopCode([] { FindEnvBlock(AncestorLevel{8}); }), -1);
}

// --- EnvAccess -----------------------------------------------------------------

TEST_F(EnvBlockTest, ReadsTheValueOfTheLastEntryOfTheName) {
    FakeProcesses({"PATH=C:\\DOS", "A=1", "AB=2", "A=3", "B=", "=odd", "windir=C:\\WIN"});
    const std::pair<const char*, const char*> cases[] = {
        {"PATH", "C:\\DOS"}, {"path", "C:\\DOS"}, {"A", "3"},  {"AB", "2"}, {"ABC", ""},
        {"B", ""},           {"", "odd"},         {"P", ""},   {"PATH=", "C:\\DOS"},
        // Upper-cased to WINDIR, which no entry is called.
        {"windir", ""},      {"WINDIR", ""},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(Read(8, name), std::make_pair(EnvOk, std::string(want))) << name;
    // Compared as stored once the name is left as given.
    Settings.EnvUpper = false;
    EXPECT_EQ(Read(8, "windir").second, "C:\\WIN");
    EXPECT_EQ(Read(8, "path").second, "");
}

TEST_F(EnvBlockTest, NamesHoldingEquals) {
    FakeProcesses({"A=B=C", "X=Y"});
    // The value starts after the last "=" up to which name and entry agree.
    EXPECT_EQ(Read(8, "A=B").second, "C");
    EXPECT_EQ(Read(8, "A=X").second, "B=C");
    EXPECT_EQ(Read(8, "A").second, "B=C");
    EXPECT_EQ(Read(8, "X=Y").second, "Y");
    EXPECT_EQ(Read(8, "X=Z").second, "Y");
}

TEST_F(EnvBlockTest, ANameOf255CharactersLosesItsEqualsAndMatchesNothing) {
    // The search text is the name and "=", kept to 255 characters: a name of
    // 255 has no "=" left, so even an entry that begins with it is not its.
    const std::string name(255, 'N');
    FakeProcesses({name + "=1", name.substr(0, 254) + "=3", "A=2"}, 64);
    EXPECT_EQ(Read(8, name), std::make_pair(EnvOk, std::string()));
    EXPECT_EQ(Read(8, name.substr(0, 254)).second, "3");
    EXPECT_EQ(Read(8, "A").second, "2");
}

TEST_F(EnvBlockTest, WriteAppendsReplacesAndRemoves) {
    TwoProcesses p = FakeProcesses({"A=1", "B=2", "C=3"});
    auto bytes = [&](uint32_t n) { return BlockBytes(p.TopEnv, n); };
    // Replacing moves the entry to the end; the others keep their order.
    EXPECT_EQ(Write(8, "b", "9"), EnvOk);
    EXPECT_EQ(bytes(13), "A=1\0C=3\0B=9\0\0"s);
    EXPECT_EQ(Write(8, "D", "long value"), EnvOk);
    EXPECT_EQ(bytes(26), "A=1\0C=3\0B=9\0D=long value\0\0"s);
    // Removing the first, a middle and the last entry.
    EXPECT_EQ(Write(8, "A", ""), EnvOk);
    EXPECT_EQ(bytes(22), "C=3\0B=9\0D=long value\0\0"s);
    EXPECT_EQ(Write(8, "B", ""), EnvOk);
    EXPECT_EQ(bytes(18), "C=3\0D=long value\0\0"s);
    EXPECT_EQ(Write(8, "D", ""), EnvOk);
    EXPECT_EQ(bytes(5), "C=3\0\0"s);
    // Removing a variable that is not there changes nothing.
    std::vector<uint8_t> before = Fake().Memory;
    EXPECT_EQ(Write(8, "NOSUCH", ""), EnvOk);
    EXPECT_EQ(Fake().Memory, before);
}

TEST_F(EnvBlockTest, TheWorkedExampleAndTheFullBlock) {
    // A=1, B=2: writing A=77 needs 9 - 4 + 2 + 2 + 2 = 11 bytes.
    TwoProcesses p = FakeProcesses({"A=1", "B=2"}, 1);
    EXPECT_EQ(Write(8, "A", "77"), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 10), "B=2\0A=77\0\0"s);

    // In 16 bytes: need = 9 - 4 + 2 + 7 + 2 = 16, the size itself, fits.
    ResetFake();
    p = FakeProcesses({"A=1", "B=2"}, 1);
    EXPECT_EQ(Write(8, "A", "1234567"), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 15), "B=2\0A=1234567\0\0"s);

    // One more byte is refused, though the block less its old A entry would
    // have had room, and nothing changes.
    ResetFake();
    p = FakeProcesses({"A=1", "B=2"}, 1);
    std::string before = BlockBytes(p.TopEnv, 16);
    EXPECT_EQ(Write(8, "A", "12345678"), EnvFull);
    EXPECT_EQ(BlockBytes(p.TopEnv, 16), before);
    EXPECT_EQ(Write(8, "NEW", "1234567"), EnvFull);
    // A removal always fits.
    EXPECT_EQ(Write(8, "A", ""), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 5), "B=2\0\0"s);
}

TEST_F(EnvBlockTest, TwoEntriesOfOneNameLoseOnlyTheLater) {
    TwoProcesses p = FakeProcesses({"A=1", "X=0", "A=2"});
    EXPECT_EQ(Read(8, "A").second, "2");
    EXPECT_EQ(Write(8, "A", "3"), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 13), "A=1\0X=0\0A=3\0\0"s);
    EXPECT_EQ(Write(8, "A", ""), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 9), "A=1\0X=0\0\0"s);
    EXPECT_EQ(Read(8, "A").second, "1");
}

TEST_F(EnvBlockTest, TheEmptyName) {
    TwoProcesses p = FakeProcesses({"A=1"});
    EXPECT_EQ(Read(8, "").second, "");
    EXPECT_EQ(Write(8, "", "v"), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 8), "A=1\0=v\0\0"s);
    EXPECT_EQ(Read(8, "").second, "v");
}

TEST_F(EnvBlockTest, NoTerminatorWithinTheSize) {
    TwoProcesses p = FakeProcesses({}, 1);
    WriteBytes(FakeLayout(), p.TopEnv, "A=1\0B=2\0C=3\0D=45"s);  // 16 bytes, no empty entry
    EXPECT_EQ(Read(8, "A", "kept"), std::make_pair(EnvNoEnd, "kept"s));
    EXPECT_EQ(Write(8, "A", "2"), EnvNoEnd);
    EXPECT_EQ(Write(8, "A", ""), EnvNoEnd);
    EXPECT_EQ(BlockBytes(p.TopEnv, 16), "A=1\0B=2\0C=3\0D=45"s);
}

TEST_F(EnvBlockTest, AnEmptyEnvironment) {
    // A block whose first byte is 0 is empty, whatever remains after it: here
    // the bytes a removed sole entry leaves behind.
    TwoProcesses p = FakeProcesses({"=1"});
    FakeLayout().SetByte(p.TopEnv, 0, 0);
    EXPECT_EQ(Read(8, "").second, "");
    EXPECT_EQ(Write(8, "X", "1"), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 5), "X=1\0\0"s);
    // Removing the sole entry and writing anew starts at offset 0 again.
    EXPECT_EQ(Write(8, "X", ""), EnvOk);
    EXPECT_EQ(Read(8, "").second, "");
    EXPECT_EQ(Write(8, "Y", "22"), EnvOk);
    EXPECT_EQ(BlockBytes(p.TopEnv, 6), "Y=22\0\0"s);
}

TEST_F(EnvBlockTest, ALevelZeroWriteStaysInTheProgramsOwnBlock) {
    TwoProcesses p = FakeProcesses({"A=top"}, 16, {"A=own"}, 16);
    EXPECT_EQ(Write(0, "A", "new"), EnvOk);
    EXPECT_EQ(BlockBytes(p.OwnEnv, 7), "A=new\0\0"s);
    EXPECT_EQ(Read(8, "A").second, "top");
}

TEST_F(EnvBlockTest, LongValuesReadAsTheirFirst255Characters) {
    std::string value(300, 'v');
    FakeProcesses({"L=" + value}, 32);
    EXPECT_EQ(Read(8, "L").second, std::string(255, 'v'));
}

// --- GetEnvVar -----------------------------------------------------------------

TEST_F(EnvBlockTest, GetEnvVarReportsAFailingRead) {
    TwoProcesses p = FakeProcesses({"TIME=1"});
    Text<255> v;
    GetEnvVar("time", v);
    EXPECT_EQ(std::string(v.Data(), v.Size()), "1");
    EXPECT_EQ(Fake().Con, "");

    FakeLayout().SetOwner(p.TopEnv, 0x4321);
    GetEnvVar("time", v);
    EXPECT_EQ(std::string(v.Data(), v.Size()), "$0");
    EXPECT_EQ(Fake().Con, " TEMPORAX: Environ Status = 2 OK=FALSE time=$0\n");

    Fake().Con.clear();
    FakeLayout().SetWord(p.OwnPsp, PspParent, 0);
    GetEnvVar("N", v);
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(Fake().Con, " TEMPORAX: Environ Status = 1 OK=FALSE N=\n");

    Settings.EnvLevel = -1;
    EXPECT_EQ(StopCode([] {
                  Text<255> w;
                  GetEnvVar("N", w);
              }),
              201);
    EXPECT_EQ(Fake().Out, "Runtime error 201 at GetEnvVar.\n");
}

}  // namespace

namespace {

std::string Own(const char* name) {
    Text<255> v;
    OwnEnvVar(TextView(name), v);
    return std::string(v.View().data, v.View().size);
}

}  // namespace

TEST(OwnVariable, DosLookupOfTheProgramsOwnBlock) {
    ResetFake();
    const std::string longName(40, 'N');
    TwoProcesses p = FakeProcesses({"A=top"}, 16,
                                   {"A=own", "A=second", "Lower=1", "AB=2", longName.substr(0, 31) + "=cut", "E="}, 16);
    EXPECT_EQ(Own("A"), "own");  // the first entry of the name counts
    EXPECT_EQ(Own("a"), "own");  // the name is upper-cased, the entries are not
    EXPECT_EQ(Own("LOWER"), "");
    EXPECT_EQ(Own("AB"), "2");
    EXPECT_EQ(Own(longName.c_str()), "cut");  // a name cut to 31 characters
    EXPECT_EQ(Own("E"), "");
    EXPECT_EQ(Own("NONE"), "");
    // The block's arena header bounds the search: a block of one paragraph
    // holds "A=own" and stops within "A=second".
    FakeLayout().SetWord(static_cast<uint16_t>(p.OwnEnv - 1), McbParagraphs, 1);
    EXPECT_EQ(Own("AB"), "");
    // A PSP that names no environment has no variables.
    FakeLayout().SetWord(p.OwnPsp, PspEnvironment, 0);
    EXPECT_EQ(Own("A"), "");
}

TEST(OwnVariable, AValueLongerThanATextSaysItWasCut) {
    ResetFake();
    FakeProcesses({"A=top"}, 16, {"P=" + std::string(255, 'p'), "Q=" + std::string(256, 'q')}, 48);
    Text<255> v;
    EXPECT_TRUE(OwnEnvVar("P", v));
    EXPECT_EQ(v.Size(), 255);
    EXPECT_FALSE(OwnEnvVar("Q", v));
    EXPECT_EQ(std::string(v.View().data, v.View().size), std::string(255, 'q'));
    EXPECT_TRUE(OwnEnvVar("NONE", v));
}
