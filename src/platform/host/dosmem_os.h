// What the emulated DOS memory (dosmem.cpp, shared by the POSIX and the
// Windows platforms) asks of the operating system besides the session file's
// own functions (session_file.h) and the console (host.h): the process's
// environment and name, and a hard end. Each platform defines these once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The process environment's entries ("NAME=value"), in the order the process
// got them, in the byte form the program's memory holds.
std::vector<std::string> HostProcessEntries();

// The program's own path, as DOS appends it to the program's own block.
std::string HostProgramPath();

// The session file that TEMPORAX_DOSMEM names; empty when there is none.
std::string HostSessionPath();

// Ends the process at once with the exit code: nothing more is flushed.
[[noreturn]] void HostExitNow(uint8_t code);
