// The run-time stop, as the leaf that checked arithmetic needs: declared
// here so that base/ includes nothing above it, defined with the rest of the
// run's ways out in channels/run_error.cpp, which writes
// "Runtime error NNN at WHERE." and exits with NNN. WHERE names the check
// that failed (for example "YMDToMJD"), the same on DOS and on the host.
#pragma once

#include "base/exit_codes.h"

// The run-time errors by the names their checks use.
constexpr ExitCode ErrRange = ExitCode::Range;
constexpr ExitCode ErrStack = ExitCode::Stack;
constexpr ExitCode ErrOverflow = ExitCode::Overflow;
constexpr ExitCode ErrWrite = ExitCode::WriteError;
constexpr ExitCode ErrRead = ExitCode::ReadError;

// The line goes to standard output, and to the console too where standard
// output cannot take it or is not the console (channels/std_out.h).
[[noreturn]] void RunError(ExitCode code, const char* where);
