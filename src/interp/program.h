// The program run: start-up, the command stream and the frame around every
// command word. Words come from the parameters, from command files and from
// standard input, and all go through DoCommand, one at a time.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/dos_services.h"

// One command word (cut to MaxWordLength characters), then the after-command step:
// Normalize, and the trace line when tracing. ";" has no after-command step.
void DoCommand(TextView word);

// The words of a command file, line by line; an empty name is standard input.
// Stops: the DOS error number when the file cannot be opened or read;
// 202 when files nest deeper than MaxCommandFileDepth.
void RunCommandFile(TextView name);

// Deep enough for any sensible use, shallow enough that DOS, with about 15
// free handles under FILES=20, reaches the 202 stop before it runs out.
constexpr uint8_t MaxCommandFileDepth = 8;

[[noreturn]] void ShowBanner();
[[noreturn]] void BadOption(char command);

// " TEMPORAX:  Year Month Day, Seconds" for the working moment.
void WriteTraceLine();

constexpr uint16_t MaxLineLength = 255;
constexpr char EndOfFileMark = 0x1A;
