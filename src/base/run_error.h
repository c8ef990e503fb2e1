// The stops of the program. Every failure ends the run at once, as DOS programs
// do: the program's own failures through Halt after their message, range,
// overflow and input/output failures through RunError, which writes
// "Runtime error NNN at WHERE." and exits with NNN.
// WHERE names the check that failed (for example "YMDToMJD"), the same on DOS
// and on the host.
#pragma once

#include <cstdint>

#include "base/text.h"

enum : uint8_t {
    ErrRange = 201,     // a value outside the field or parameter that receives it
    ErrStack = 202,     // command files nested too deep
    ErrOverflow = 215,  // an arithmetic result overflows
    ErrWrite = 101,     // a write to a file or device failed
    ErrRead = 100,      // a read from a file or device failed
};

// The line goes to standard output, and to the console too where standard
// output cannot take it or is not the console (base/std_out.h).
[[noreturn]] void RunError(uint8_t code, const char* where);

// "Runtime error NNN at WHERE." and the line end, the one form of the line.
void RunErrorLine(uint8_t code, const char* where, Text<80>& line);

// ": " and the text of a DOS error number for a message (": file not
// found", ...); ": DOS error" for a number without a text of its own, which
// the run-time error line then gives.
TextView DosErrorText(uint16_t error);

// The exit code of a DOS error number: the number itself, or 31 (DOS's
// "general failure") for one that an exit code cannot hold.
uint8_t DosErrorCode(uint16_t error);

// An input/output stop on the file `name` (empty: standard input): the line
// " TEMPORAX: "NAME": reason" on the console, then the run-time error of the
// error number (see DosErrorCode).
[[noreturn]] void IoError(uint16_t error, TextView name, const char* where);
