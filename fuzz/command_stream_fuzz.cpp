// libFuzzer target over the whole program run against the unit tests' fake
// platform: the fuzzer's bytes become the command words, command files,
// standard input, the clock, the real-time clock bytes, the program's own
// variables and the raw bytes of both environment blocks.
//
// What must hold for every input:
//   - the run ends through Halt with one of the program's exit codes, or an
//     I/O stop with a DOS error number the fake can give; never a crash or a
//     sanitizer report (ASan and UBSan abort the fuzzer);
//   - no byte of the emulated memory outside the two environment blocks
//     changes, and a block that changed is well formed: entries, then the
//     empty entry, all within the block's size from its arena header;
//   - the moment the run ends with, formatted in the settings it ends with,
//     is at most 32 characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "interp/output_commands.h"
#include "interp/program.h"
#include "moment/file_stamp.h"
#include "moment/summer_rule.h"
#include "text/random.h"
#include "moment/moment.h"
#include "text/format.h"

namespace {

// The program's own codes, and the DOS error numbers of the fake's files
// (2 file not found, 3 path not found, 5 access denied, 6 invalid handle).
bool DefinedExit(int code) {
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 11:
    case 101: case 201: case 202: case 215: case 255:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void Fail(const char* what, int detail) {
    std::fprintf(stderr, "invariant broken: %s (%d)\n", what, detail);
    std::abort();
}

// Entries, then the empty entry, within capacity bytes.
bool WellFormed(const std::vector<uint8_t>& mem, uint32_t start, uint32_t capacity) {
    uint32_t k = 0;
    while (k < capacity) {
        if (mem[start + k] == 0) return true;  // the empty entry
        while (k < capacity && mem[start + k] != 0) ++k;
        if (k == capacity) return false;  // an entry without its zero byte
        ++k;
    }
    return false;
}

std::string Bytes(FuzzedDataProvider& in, size_t most) { return in.ConsumeRandomLengthString(most); }

// ResetFake, but keeping the megabyte of DOS memory (cleared, not allocated
// afresh): a fresh allocation of that size is a system call and a page fault
// per page, which would make the run ten times slower.
void FreshRun() {
    static bool once = (ResetFake(), true);
    (void)once;
    static const FakeState blank = [] {
        FakeState s;
        s.Memory = {};
        return s;
    }();
    FakeState& f = Fake();
    std::vector<uint8_t> memory = std::move(f.Memory);
    f = blank;
    std::memset(memory.data(), 0, memory.size());
    f.Memory = std::move(memory);
    ResetRunState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    FreshRun();
    FakeState& f = Fake();

    // The clock: DOS hands out only valid dates of 1980..2099.
    uint16_t year = in.ConsumeIntegralInRange<uint16_t>(1980, 2099);
    uint8_t month = in.ConsumeIntegralInRange<uint8_t>(1, 12);
    uint8_t day = in.ConsumeIntegralInRange<uint8_t>(1, 28);
    f.Dates = {{year, month, day, static_cast<uint8_t>((year + month + day) % 7)}};
    f.Times = {{in.ConsumeIntegralInRange<uint8_t>(0, 23), in.ConsumeIntegralInRange<uint8_t>(0, 59),
                in.ConsumeIntegralInRange<uint8_t>(0, 59), in.ConsumeIntegralInRange<uint8_t>(0, 99)}};
    f.Seed = in.ConsumeIntegral<uint32_t>();
    // The chip's bytes as they come, packed BCD or not.
    f.RtcDates = {{in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                   in.ConsumeIntegral<uint8_t>()}};
    f.RtcTimes = {{in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>()}};
    f.Version = {in.ConsumeIntegralInRange<uint8_t>(2, 7), in.ConsumeIntegral<uint8_t>()};

    // Both environment blocks as raw bytes in blocks of a chosen size.
    uint16_t topParagraphs = in.ConsumeIntegralInRange<uint16_t>(1, 64);
    uint16_t ownParagraphs = in.ConsumeIntegralInRange<uint16_t>(1, 16);
    std::string topBytes = Bytes(in, topParagraphs * 16u);
    std::string ownBytes = Bytes(in, ownParagraphs * 16u);
    DosLayout layout = FakeLayout();
    TwoProcesses p = BuildTwoProcesses(layout, topBytes, topParagraphs, ownBytes, ownParagraphs);
    f.Psp = p.OwnPsp;
    // The odd layouts a DOS session can present.
    uint8_t odd = in.ConsumeIntegral<uint8_t>();
    if (odd & 1) layout.SetOwner(p.TopEnv, static_cast<uint16_t>(p.TopPsp + 1));
    if (odd & 2) layout.SetWord(p.TopPsp, PspEnvironment, 0);

    // The program's own variables, COMSPEC among them now and then.
    for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) {
        std::string name = Bytes(in, 12);
        f.OwnEnv[name] = Bytes(in, 80);
    }

    // Command files: short names the words can hit.
    static const char* const Names[] = {"A", "B.CMD", "C", "D/E"};
    for (const char* name : Names) {
        if (!in.ConsumeBool()) continue;
        FakeFile file;
        file.Content = Bytes(in, 600);
        file.Stamp = in.ConsumeIntegral<uint32_t>();
        file.ReadOnly = in.ConsumeBool();
        f.Files[name] = file;
    }

    for (int n = in.ConsumeIntegralInRange<int>(0, 10); n > 0; --n) f.Params.push_back(Bytes(in, 90));
    f.StdIn = in.ConsumeRemainingBytesAsString();

    static std::vector<uint8_t> before;
    before.assign(f.Memory.begin(), f.Memory.end());
    int code = -1;
    try {
        ProgramMain();
    } catch (const FakeHalt& h) {
        code = h.Code;
    }
    if (!DefinedExit(code)) Fail("exit code", code);

    // The top-level block lies below the program's own in the arena.
    const std::vector<uint8_t>& after = Fake().Memory;
    const uint32_t topStart = p.TopEnv * 16u, topEnd = topStart + topParagraphs * 16u;
    const uint32_t ownStart = p.OwnEnv * 16u, ownEnd = ownStart + ownParagraphs * 16u;
    auto same = [&](uint32_t from, uint32_t to) {
        return std::equal(before.begin() + from, before.begin() + to, after.begin() + from);
    };
    if (!same(0, topStart) || !same(topEnd, ownStart) || !same(ownEnd, static_cast<uint32_t>(after.size())))
        Fail("memory beyond the blocks changed", 0);
    if (!same(topStart, topEnd) && !WellFormed(after, topStart, topEnd - topStart)) Fail("top block not well formed", 0);
    if (!same(ownStart, ownEnd) && !WellFormed(after, ownStart, ownEnd - ownStart)) Fail("own block not well formed", 0);

    // The final moment in the final form. A stop inside the run can leave it
    // unnormalised; then there is nothing to show.
    const Moment& w = WorkMoment;
    if (w.DayAdjust == 0 && w.Seconds >= 0 && w.Seconds < 86400 && w.Month >= 1 && w.Month <= 12 && w.Day >= 1 &&
        w.Day <= 31) {
        try {
            FormatText t = FormatMoment(WorkMoment, Settings, SummerOn);
            if (t.Size() > FormatLength) Fail("formatted moment too long", t.Size());
        } catch (const FakeHalt&) {
            // Out<0, 201 or 215: a defined stop of the form.
        }
    }
    return 0;
}
