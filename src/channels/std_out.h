// Standard output as the core keeps it: one buffer in the platform's memory
// (StdOutBuffer), written out when full, before a word that acts outside the
// program, before a console message that shares its screen, and at the end.
// The platform only writes bytes and says whether they went; this file
// decides what a failure means, on every build:
//   - a failed write ends the run with run-time error 101 at the word that
//     wrote (StdOutWrite) or wrote out (StdOutFlush), and nothing more is
//     written to standard output after it;
//   - the run-time error line goes to standard output and, where standard
//     output cannot take it or is not the console, to the console too, so
//     that it is never lost and is seen in a command substitution;
//   - a failure that shows only at the end (the last buffer) shows
//     "Runtime error 101 at Halt." on the console and exit code 101.
// StdOutWrite, StdOutFlush and StdOutFinish are declared in
// platform/core_services.h, as the platform calls them too.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/core_services.h"

struct StdOutRecord {
    char* Data = nullptr;  // the platform's buffer, taken at the first write
    uint16_t Size = 0;
    uint16_t Filled = 0;
    // A write has failed: nothing more goes to standard output.
    bool Broken = false;
    // The failure (or another stop) has been reported by a run-time error
    // line, so the end does not report it again.
    bool Reported = false;
};

extern StdOutRecord StdOut;

// Before a console message: when standard output is the console too, what it
// holds is written out first, so that the screen shows both in the order the
// run wrote them. A failure here is reported at the next write or the end.
void StdOutBeforeConsole();

// The run-time error line: on standard output, and on the console where
// standard output cannot take it or is not the console.
void StdOutErrorLine(TextView line);
