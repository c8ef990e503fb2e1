// What the emulated DOS memory (dosmem.cpp, shared by the POSIX and the
// Windows platforms) asks of the operating system: the process's environment
// and name, the session file's bytes, the console and a hard end. Each
// platform defines these once.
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

enum class SessionReadResult : uint8_t { Missing, Read, Failed };
// The whole session file into text. Failed comes with the message for the
// console in why ("cannot read the session file ...").
SessionReadResult HostReadSessionFile(const std::string& path, std::string& text, std::string& why);

// Replaces the session file with text at once: a reader sees the old file or
// the new one, never a part. existed tells whether the run found the file.
bool HostWriteSessionFile(const std::string& path, const std::string& text, bool existed, std::string& why);

// Bytes straight to the console device, however long.
void HostConsoleBytes(const std::string& bytes);

// Ends the process at once with the exit code: nothing more is flushed.
[[noreturn]] void HostExitNow(uint8_t code);
