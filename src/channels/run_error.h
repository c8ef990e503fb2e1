// The stops of the program. Every failure ends the run at once, as DOS programs
// do: the program's own failures through Halt after their message, range,
// overflow and input/output failures through RunError, which writes
// "Runtime error NNN at WHERE." and exits with NNN.
// WHERE names the check that failed (for example "YMDToMJD"), the same on DOS
// and on the host.
#pragma once

#include <cstdint>

#include "base/stop.h"
#include "base/text.h"
#include "platform/dos_services.h"

// RunError and the names of the run-time errors are in base/stop.h, where
// checked arithmetic reaches them.

// "Runtime error NNN at WHERE." and the line end, the one form of the line.
void RunErrorLine(ExitCode code, const char* where, Text<80>& line);

// ": " and the text of a DOS error number for a message (": file not
// found", ...); ": DOS error" for a number without a text of its own, which
// the run-time error line then gives.
TextView DosErrorText(uint16_t error);

// An input/output stop on the file `name` (empty: standard input): the line
// " TEMPORAX: "NAME": reason" on the console, then the run-time error of the
// error number (see ExitCodeOfDosError).
[[noreturn]] void IoError(uint16_t error, TextView name, const char* where);
