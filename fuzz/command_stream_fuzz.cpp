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
//     empty entry, all within the block's size from its arena header; and
//     no entry without "=" appears that was not there before (a zero byte
//     in a command file must not split a variable);
//   - the moment the run ends with, formatted in the settings it ends with,
//     is at most 32 characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <set>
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
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11:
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

// The entries of a block that hold no "=", each once per occurrence, read as
// the environment scan reads them: an empty entry ends the block, one at its
// very start too (an empty environment).
std::multiset<std::string> Malformed(const std::vector<uint8_t>& mem, uint32_t start, uint32_t capacity) {
    std::multiset<std::string> out;
    std::string e;
    for (uint32_t k = 0; k < capacity; ++k) {
        uint8_t c = mem[start + k];
        if (c != 0) {
            e += static_cast<char>(c);
            continue;
        }
        if (e.empty()) break;
        if (!e.empty() && e.find('=') == std::string::npos) out.insert(e);
        e.clear();
    }
    return out;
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
        // The hosted build's buffer, not the unit tests' byte at a time.
        s.OutBufferSize = 32768;
        // Nothing reads the output: a run that writes without end keeps a
        // bounded part of it.
        s.OutKept = 1 << 16;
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
    // What the run writes is not checked: keeping only its first 64 KiB
    // spares a long run the time and memory of keeping every byte.
    f.TextLimit = 1 << 16;

    // The clock: DOS hands out only valid dates of 1980..2099.
    uint16_t year = in.ConsumeIntegralInRange<uint16_t>(1980, 2099);
    uint8_t month = in.ConsumeIntegralInRange<uint8_t>(1, 12);
    uint8_t day = in.ConsumeIntegralInRange<uint8_t>(1, 28);
    f.Dates = {{year, month, day, static_cast<uint8_t>((year + month + day) % 7)}};
    f.Times = {{in.ConsumeIntegralInRange<uint8_t>(0, 23), in.ConsumeIntegralInRange<uint8_t>(0, 59),
                in.ConsumeIntegralInRange<uint8_t>(0, 59), in.ConsumeIntegralInRange<uint8_t>(0, 99)}};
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
    // The program's own variables are the own block's bytes, which the
    // lookup reads as DOS does; now and then they begin with a COMSPEC.
    if (in.ConsumeBool()) {
        std::string comspec = "COMSPEC=" + Bytes(in, 12) + std::string(1, '\0');
        ownBytes.replace(0, std::min(comspec.size(), ownBytes.size()), comspec, 0, ownBytes.size());
    }
    DosLayout layout = FakeLayout();
    TwoProcesses p = BuildTwoProcesses(layout, topBytes, topParagraphs, ownBytes, ownParagraphs);
    f.Psp = p.OwnPsp;
    // The odd layouts a DOS session can present.
    uint8_t odd = in.ConsumeIntegral<uint8_t>();
    if (odd & 1) layout.SetOwner(p.TopEnv, static_cast<uint16_t>(p.TopPsp + 1));
    if (odd & 2) layout.SetWord(p.TopPsp, PspEnvironment, 0);


    // Command files: short names the words can hit.
    // The long one is what a word of more than 80 characters would name if
    // it were cut.
    static const std::string Names[] = {"A", "B.CMD", "C", "D/E", std::string(79, 'L')};
    for (const std::string& name : Names) {
        if (!in.ConsumeBool()) continue;
        FakeFile file;
        file.Content = Bytes(in, 600);
        file.Stamp = in.ConsumeIntegral<uint32_t>();
        file.ReadOnly = in.ConsumeBool();
        f.Files[name] = file;
    }

    f.RunError = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(1, 300) : 0;
    // Words up to the 255 characters a parameter holds, and now and then
    // more than the 255 parameters an 8-bit count could take.
    // No platform hands over a zero byte in a parameter (DOS splits the tail
    // at it, a host argv cannot hold one): the fuzzer's bytes split there.
    for (int n = in.ConsumeIntegralInRange<int>(0, 10); n > 0; --n) {
        std::string bytes = Bytes(in, 260);
        for (size_t from = 0, zero; from <= bytes.size(); from = zero + 1) {
            zero = std::min(bytes.find('\0', from), bytes.size());
            if (zero > from) f.Params.push_back(bytes.substr(from, zero - from));
        }
    }
    if (!f.Params.empty() && in.ConsumeBool()) {
        size_t given = f.Params.size();
        for (size_t k = 0; k < 300; ++k) f.Params.push_back(f.Params[k % given]);
    }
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
    for (auto [start, end] : {std::pair{topStart, topEnd}, std::pair{ownStart, ownEnd}}) {
        if (same(start, end)) continue;
        std::multiset<std::string> was = Malformed(before, start, end - start), now = Malformed(after, start, end - start);
        if (!std::includes(was.begin(), was.end(), now.begin(), now.end())) Fail("an entry without = was written", 0);
    }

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
