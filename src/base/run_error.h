// The stops of the program. Every failure ends the run at once, as DOS programs
// do: the program's own failures through Halt after their message, range,
// overflow and input/output failures through RunError, which writes
// "Runtime error NNN at WHERE." to standard output and exits with NNN.
// WHERE names the check that failed (for example "YMDToMJD"), the same on DOS
// and on the host.
#pragma once

#include <cstdint>

enum : uint8_t {
    ErrRange = 201,     // a value outside the field or parameter that receives it
    ErrStack = 202,     // command files nested too deep
    ErrOverflow = 215,  // an arithmetic result overflows
    ErrWrite = 101,     // a write to a file or device failed
    ErrRead = 100,      // a read from a file or device failed
};

[[noreturn]] void RunError(uint8_t code, const char* where);
