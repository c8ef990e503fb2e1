// The program run: start-up, the command stream and the frame around every
// command word. Words come from the parameters, from command files and from
// standard input, and all go through DoCommand, one at a time.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "interp/command_file.h"
#include "platform/dos_services.h"

// One command word (cut to MaxWordLength characters), then the after-command step:
// Normalize, and the trace line when tracing. ";" has no after-command step.
void DoCommand(TextView word);
// The words of a line of a command file, split at spaces only (a TAB stays
// in a word), each as DoCommand runs it. When the line was cut at 255
// characters (`cut`), its last word may be cut too, and is refused when it
// names a file or a variable.
void RunLine(TextView line, bool cut);

[[noreturn]] void ShowBanner();
[[noreturn]] void BadOption(char command);

// " TEMPORAX:  Year Month Day, Seconds" for the working moment.
void WriteTraceLine();

