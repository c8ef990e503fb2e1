// The scriptable platform of the unit tests: the clock is set by the test,
// what the core writes is captured, files live in memory, and Halt throws
// FakeHalt so that a test can see the exit code of a stop.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "../support/dos_layout_text.h"

struct FakeHalt {
    uint8_t Code;
};

struct FakeFile {
    std::string Content;
    uint32_t Stamp = 0;
    bool ReadOnly = false;
    bool Device = false;  // a character device: IsDevice, and read a line at a time
};

struct FakeState {
    // Successive clock reads take the next entry; the last one repeats.
    std::vector<DosDate> Dates{{2006, 4, 29, 6}};
    std::vector<DosTime> Times{{12, 34, 56, 78}};
    size_t DateReads = 0, TimeReads = 0;
    std::vector<RtcDate> RtcDates{{0x20, 0x06, 0x04, 0x29}};
    std::vector<RtcTime> RtcTimes{{0x12, 0x34, 0x56}};
    size_t RtcDateReads = 0, RtcTimeReads = 0;
    // TEMPORAX_NOW, when the test sets it.
    std::optional<std::string> FixedClock;

    std::string Out;  // standard output, as written out from the core's buffer
    // The core's standard-output buffer: 1 byte by default, so that every
    // byte written is in Out at once; a test of the buffering gives more.
    uint16_t OutBufferSize = 1;
    size_t OutLimit = SIZE_MAX;  // a write that would pass it fails (a full disk)
    size_t OutKept = SIZE_MAX;   // Out keeps this many bytes; the rest is taken and dropped
    size_t OutWrites = 0;        // writes of standard output, in pieces
    bool OutIsConsole = true;    // standard output and the console are one screen
    std::string Con;  // console device
    // Out and Con keep at most this many bytes (the fuzzer's long runs).
    size_t TextLimit = static_cast<size_t>(-1);
    std::vector<std::string> Params;
    std::string StdIn;
    uint16_t StdInError = 0;  // what a read of standard input answers, when not 0
    size_t StdInPos = 0;
    bool StdInDevice = false;  // standard input is the console: as Device above
    // The size of Out at each read of a file or of standard input.
    std::vector<size_t> OutAtReads;
    std::map<std::string, FakeFile> Files;
    std::vector<std::string> Opened;  // names, in order of opening
    std::vector<std::pair<uint32_t, uint8_t>> OpenedFrom;  // their parameter and place in it
    std::map<Handle, std::pair<std::string, size_t>> Handles;  // name, read position
    Handle NextHandle = 5;
    // The size of the command-file buffers: the host's by default; a test may
    // give the .COM's 512.
    uint16_t ReadBufferSize = 16384;
    uint16_t StampReadError = 0;
    uint16_t StampSetError = 0;

    std::vector<std::pair<std::string, std::string>> Runs;  // path, tail
    uint16_t RunError = 0;  // what RunProgram answers
    std::string DefaultInterpreter;  // DOS's: none
    int VectorSwaps = 0;

    DosVersion Version{5, 0};
    // The hosted builds' limits; a test of DOS's sets them to 80, 79, 126.
    PlatformLimits Limits{255, 255, 255};
    uint16_t Psp = 0;
    std::vector<uint8_t> Memory = std::vector<uint8_t>(1 << 20, 0);
};

FakeState& Fake();

// A fresh platform and a fresh run: every piece of run state back to its value
// at program start.
void ResetFake();
// Only the run state (settings, moments, the state of each command group);
// the platform's is left alone.
void ResetRunState();

// A DOS layout over the fake's memory (valid until the next ResetFake).
inline DosLayout FakeLayout() { return DosLayout(Fake().Memory.data()); }

// The two processes of a run, the top-level interpreter and the program (whose
// PSP becomes the fake's own PSP), with these entries in their blocks.
TwoProcesses FakeProcesses(const std::vector<std::string>& top, uint16_t topParagraphs = 16,
                           const std::vector<std::string>& own = {}, uint16_t ownParagraphs = 16);

// Runs fn and returns the exit code it stopped with, or -1 when it returned.
template <typename Fn>
int StopCode(Fn fn) {
    try {
        fn();
    } catch (const FakeHalt& h) {
        return h.Code;
    }
    return -1;
}
