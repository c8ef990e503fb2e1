// Command files and standard input: the reader of their lines, which runs
// each word through RunWord, and the pause's read of one line.
#pragma once

#include <cstdint>

#include "base/text.h"

// The words of a command file, line by line; an empty name is standard input.
// Stops: the DOS error number when the file cannot be opened or read;
// 202 when files nest deeper than MaxCommandFileDepth.
void RunCommandFile(TextView name);

// Deep enough for any sensible use, shallow enough that DOS, with about 15
// free handles under FILES=20, reaches the 202 stop before it runs out.
constexpr uint8_t MaxCommandFileDepth = 8;

// How deep the command files that are running nest: the file being read is
// at Depth - 1.
struct CommandFileRecord {
    uint8_t Depth = 0;
};
extern CommandFileRecord CommandFiles;

constexpr uint16_t MaxLineLength = 255;
constexpr char EndOfFileMark = 0x1A;

// One line of standard input, read as DOS reads a line (it ends at a CR, a LF
// or CR LF) and dropped: the pause's wait.
void ReadPauseLine();

// The standard-input reader's state between its reads: set when the pause's
// line ended at a CR, so that a LF that follows belongs to that line end and
// the next read of standard input passes over it.
struct StdInRecord {
    bool AfterCr = false;
};
extern StdInRecord StdIn;
