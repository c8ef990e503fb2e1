/*
 * Answers the core's platform calls from one static FakeState instead of from DOS. A test scripts
 * clocks, files, parameters, errors and memory through Fake(), runs core code, then reads back
 * what that code wrote, opened or ran. The state and the core's own globals outlive a test, so
 * ResetFake has to come first, and FakeProcesses after it, because the reset replaces Memory and
 * Psp. Failing file calls answer with DOS error numbers, while Halt leaves by an exception that
 * StopCode catches.
 */
#include "fake_platform.h"

#include <algorithm>

#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "channels/std_out.h"
#include "interp/command_file.h"
#include "interp/output_commands.h"
#include "moment/file_name.h"
#include "moment/file_stamp.h"
#include "moment/fixed_clock.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"
#include "text/format.h"
#include "text/random.h"

namespace {

FakeState state;

// The sequence must hold at least one entry, since size() - 1 would wrap on an empty one. The
// counter keeps rising past the end: with two entries the third read returns index 1 again and
// leaves reads at 3.
template <typename T>
T NextOf(const std::vector<T>& seq, size_t& reads) {
    size_t i = reads < seq.size() ? reads : seq.size() - 1;
    ++reads;
    return seq[i];
}

std::string Str(TextView v) { return std::string(v.data, v.size); }

}  // namespace

FakeState& Fake() { return state; }

TwoProcesses FakeProcesses(const std::vector<std::string>& top, uint16_t topParagraphs,
                           const std::vector<std::string>& own, uint16_t ownParagraphs) {
    DosLayout layout = FakeLayout();
    TwoProcesses p = BuildTwoProcesses(layout, EnvBytes(top), topParagraphs, EnvBytes(own),
                                       ownParagraphs);
    state.Psp = p.OwnPsp;
    return p;
}

// These globals belong to the core and keep their values from test to test within one executable.
// A new piece of run state has to be added here, or one test's leftovers reach the next.
void ResetRunState() {
    Settings = SettingsRecord{};
    WorkMoment = Moment{};
    SavedMoment = Moment{};
    RandomSeed = 0;
    RandomSeeded = false;
    LastFile.Clear();
    LastFileFrom = FileName{};
    RunningWord = RunningWordRecord{};
    QuoteOpen = false;
    StdIn = StdInRecord{};
    CommandFiles = CommandFileRecord{};
    SummerOn = 0;
    StdOut = StdOutRecord{};
}

void ResetFake() {
    state = FakeState{};
    ResetRunState();
}

DosDate GetDosDate() { return NextOf(state.Dates, state.DateReads); }
DosTime GetDosTime() { return NextOf(state.Times, state.TimeReads); }
bool FixedClockText(Text<255>& text) {
    text.Clear();
    if (!state.FixedClock) return false;
    // Cut before the cast to 8 bits: a text of 300 bytes would otherwise arrive with size 44.
    text.Append(TextView(state.FixedClock->data(), static_cast<uint8_t>(std::min<size_t>(state.FixedClock->size(), 255))));
    return true;
}
RtcDate ReadRtcDate() { return NextOf(state.RtcDates, state.RtcDateReads); }
RtcTime ReadRtcTime() { return NextOf(state.RtcTimes, state.RtcTimeReads); }

OpenResult OpenFile(FileName name, OpenMode mode) {
    // Noted before the outcome is known, so failed opens count here, while Opened gets successful
    // ones only.
    state.OpenedFrom.push_back({name.Param, name.At});
    std::string n = Str(name.Name);
    auto it = state.Files.find(n);
    // 3 is DOS's "path not found", 2 "file not found": a missing "d/x" gives 3, a missing "x"
    // gives 2.
    if (it == state.Files.end()) return OpenResult{0, static_cast<uint16_t>(n.find('/') != std::string::npos ? 3 : 2)};
    if (mode != OpenMode::Read && it->second.ReadOnly) return OpenResult{0, 5};
    Handle h = state.NextHandle++;
    // A handle keeps the file's name and its own position. Two handles on one file therefore read
    // independently but share its content and stamp.
    state.Handles[h] = {n, 0};
    state.Opened.push_back(n);
    return OpenResult{h, 0};
}

uint16_t CloseFile(Handle file) { return state.Handles.erase(file) == 1 ? 0 : 6; }

// One buffer per depth, so a nested command file leaves the outer one's unread bytes alone. Asking
// again for the same depth zeroes its buffer.
ReadBuffer CommandFileBuffer(uint8_t depth) {
    static std::vector<char> buffers[CommandFileLevels];
    buffers[depth].assign(state.ReadBufferSize, '\0');
    return ReadBuffer{buffers[depth].data(), state.ReadBufferSize};
}

bool IsDevice(Handle file) {
    if (file == StdInHandle) return state.StdInDevice;
    auto it = state.Handles.find(file);
    return it != state.Handles.end() && state.Files[it->second.first].Device;
}

ReadResult ReadFile(Handle file, char* buffer, uint16_t size) {
    const std::string* content;
    size_t* pos;
    bool device;
    if (file == StdInHandle) {
        if (state.StdInError != 0) return ReadResult{0, state.StdInError};
        content = &state.StdIn;
        pos = &state.StdInPos;
        device = state.StdInDevice;
    } else {
        auto it = state.Handles.find(file);
        if (it == state.Handles.end()) return ReadResult{0, 6};
        const FakeFile& f = state.Files[it->second.first];
        content = &f.Content;
        pos = &it->second.second;
        device = f.Device;
    }
    // Reached only once the error and handle checks have passed, so a refused read adds no entry.
    state.OutAtReads.push_back(state.Out.size());
    size_t n = content->size() - *pos;
    if (n > size) n = size;
    // A console gives what was typed a line at a time, its CR LF included.
    size_t lineEnd = content->find('\n', *pos);
    // From a device holding "ab\r\ncd", a read of 16 bytes gives 4 and the next gives 2. After
    // that n is 0 with no error, which means end of file.
    if (device && lineEnd != std::string::npos && lineEnd + 1 - *pos < n) n = lineEnd + 1 - *pos;
    // The bytes as they are, zero bytes too: what becomes of them is the
    // program's to decide.
    content->copy(buffer, n, *pos);
    *pos += n;
    return ReadResult{static_cast<uint16_t>(n), 0};
}

StampResult GetFileStamp(Handle file) {
    if (state.StampReadError != 0) return StampResult{0, state.StampReadError};
    auto it = state.Handles.find(file);
    if (it == state.Handles.end()) return StampResult{0, 6};
    return StampResult{state.Files[it->second.first].Stamp, 0};
}

// Here a bad handle is reported ahead of the scripted error; GetFileStamp checks the scripted
// error first.
uint16_t SetFileStamp(Handle file, uint32_t stamp) {
    auto it = state.Handles.find(file);
    if (it == state.Handles.end()) return 6;
    if (state.StampSetError != 0) return state.StampSetError;
    state.Files[it->second.first].Stamp = stamp;
    return 0;
}

uint16_t OpenCon() { return 0; }
// What a stream keeps: every byte, or up to the state's limit.
static void Keep(std::string& to, TextView text) {
    // The size test keeps the subtraction from wrapping once the limit is reached.
    if (to.size() < state.TextLimit) to.append(text.data, std::min<size_t>(text.size, state.TextLimit - to.size()));
}
void ConWrite(TextView text) { Keep(state.Con, text); }
void ConWriteOwn(TextView text) { Keep(state.Con, text); }
void CloseCon() {}
OutBuffer StdOutBuffer() {
    static std::vector<char> buffer;
    buffer.assign(state.OutBufferSize, '\0');
    return OutBuffer{buffer.data(), state.OutBufferSize};
}
bool WriteStdOut(const char* data, uint16_t size) {
    ++state.OutWrites;
    // A write is refused whole: with a limit of 10 and 8 bytes in Out, 3 more add nothing, though
    // OutWrites has counted the attempt.
    if (state.Out.size() + size > state.OutLimit) return false;
    if (state.Out.size() < state.OutKept) state.Out.append(data, std::min<size_t>(size, state.OutKept - state.Out.size()));
    return true;
}
bool StdOutIsConsole() { return state.OutIsConsole; }
TextView LineEnd() { return TextView("\n", 1); }

uint32_t ParamCount() { return static_cast<uint32_t>(state.Params.size()); }
// Parameters count from 1; at() throws for 0 or for an index past ParamCount. False means the text
// was cut to 255 characters.
bool ParamStr(uint32_t i, Text<255>& out) {
    out.Clear();
    const std::string& p = state.Params.at(i - 1u);
    out.Append(TextView(p.data(), static_cast<uint8_t>(p.size() > 255 ? 255 : p.size())));
    return p.size() <= 255;
}

TextView DefaultInterpreter() {
    return TextView(state.DefaultInterpreter.data(), static_cast<uint8_t>(state.DefaultInterpreter.size()));
}
uint16_t RunProgram(TextView path, TextView tail) {
    state.Runs.push_back({Str(path), Str(tail)});
    return state.RunError;
}
void SwapVectors() { ++state.VectorSwaps; }
DosVersion GetDosVersion() { return state.Version; }
PlatformLimits Limits() { return state.Limits; }

uint8_t MemReadByte(uint16_t segment, uint16_t offset) {
    // Real-mode addressing, wrapped at 1 MB: FFFF:0010 is byte 0.
    return state.Memory[(static_cast<uint32_t>(segment) * 16 + offset) & 0xFFFFF];
}
void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
    state.Memory[(static_cast<uint32_t>(segment) * 16 + offset) & 0xFFFFF] = value;
}
uint16_t OwnPsp() { return state.Psp; }

// The runs byte by byte through the fake's own byte access, so that the core
// sees the same memory whichever way it reaches it.
EntryRun MemFindEntry(uint16_t segment, uint16_t offset, uint16_t limit, TextView text, uint16_t need) {
    for (;;) {
        uint16_t zero = offset;
        while (zero < limit && MemReadByte(segment, zero) != 0) ++zero;
        // No zero byte before the limit: the end comes back equal to limit, which a finished
        // entry's end never is.
        if (zero >= limit) return EntryRun{offset, limit, 0};
        uint8_t agree = 0;
        while (agree < text.size && offset + agree < zero &&
               MemReadByte(segment, static_cast<uint16_t>(offset + agree)) == static_cast<uint8_t>(text[agree]))
            ++agree;
        if (zero == offset || agree >= need) return EntryRun{offset, zero, agree};
        offset = static_cast<uint16_t>(zero + 1);
    }
}
// Copies upwards from the lowest byte, so overlapping ranges come out right only while to is not
// above from.
void MemMoveDown(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
    for (uint16_t k = 0; k < count; ++k)
        MemWriteByte(segment, static_cast<uint16_t>(to + k), MemReadByte(segment, static_cast<uint16_t>(from + k)));
}
void MemWriteText(uint16_t segment, uint16_t offset, TextView bytes) {
    for (uint8_t k = 0; k < bytes.size; ++k)
        MemWriteByte(segment, static_cast<uint16_t>(offset + k), static_cast<uint8_t>(bytes[k]));
}

// StdOutFinish runs before the throw, and its result, cut to 8 bits, is the code a test sees.
void Halt(ExitCode code) { throw FakeHalt{static_cast<uint8_t>(StdOutFinish(code))}; }
