// What the core gives the platform: the few functions that a backend calls
// and the core defines, the other direction from platform/dos_services.h.
// ProgramMain is the run; the parameter rules tell a host which words name
// files; the hosted usage texts are --help's; and StdOutWrite, StdOutFlush and
// StdOutFinish are standard output's buffer, whose rules (what a failed write
// means, where the run-time error line goes) are the core's, and which the
// platform's own ways out (Halt, a break) must write out.
#pragma once

#include <cstdint>

#include "base/exit_codes.h"
#include "base/text.h"

// The whole run, from the parameters to Halt: the one function of the core
// that a platform's entry calls, once its services are ready.
[[noreturn]] void ProgramMain();

// Where the word's command character stands: after a leading "-" or "/" of a
// word of two or more characters, else first.
uint8_t CommandPlace(TextView word);

// True when the word's argument is a file's name (O, O*, @): a platform
// whose names are not bytes of a code page may open it as the user gave it.
bool WordNamesFile(TextView word);

// The usage summary that --help shows on the hosted builds, in parts, each
// ended by a line end "\n": the usage lines and what the program does; the
// commands and the common forms. Each platform adds its own examples and
// where its manual is.
enum class HostedUsagePart : uint8_t { Head, Commands };
const char* HostedUsage(HostedUsagePart part);
// Writes such a text to standard output, each "\n" as the platform's line end.
void StdOutLines(const char* text);

// Standard output, buffered by the core; the platform's own messages (--help)
// write through it too. A failed write is run-time error 101.
void StdOutWrite(TextView text);
// Writes out what is buffered: before a child runs, so that texts keep their
// order, before a word acts outside the program, and before a read from a
// device.
void StdOutFlush();
// The last of standard output, for Halt: writes out what is buffered, and
// returns the exit code to end with. A failure that no run-time error has
// reported yet puts "Runtime error 101 at Halt." on the console and gives 101
// in place of `code`.
ExitCode StdOutFinish(ExitCode code);
