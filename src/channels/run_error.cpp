#include "channels/run_error.h"

#include "base/text.h"
#include "channels/messages.h"
#include "channels/std_out.h"
#include "platform/dos_services.h"

void RunErrorLine(ExitCode exitCode, const char* where, Text<80>& line) {
    const uint8_t code = static_cast<uint8_t>(exitCode);
    line.Assign("Runtime error ");
    line.Append(static_cast<char>('0' + code / 100));
    line.Append(static_cast<char>('0' + code / 10 % 10));
    line.Append(static_cast<char>('0' + code % 10));
    line.Append(" at ");
    line.Append(where);
    line.Append('.');
    line.Append(LineEnd());
}

void RunError(ExitCode code, const char* where) {
    Text<80> line;
    RunErrorLine(code, where, line);
    // Written without raising a stop, since the failure being reported may
    // be standard output's own.
    StdOutErrorLine(line);
    Halt(code);
}

namespace {

// Each text is its number's byte followed by the text and a zero byte: one
// string, no table of pointers, in a .COM that counts its bytes.
constexpr char DosErrorTexts[] =
    "\x02: file not found\0"
    "\x03: path not found\0"
    "\x05: access denied\0"
    "\x06: invalid handle\0"
    "\x08: not enough memory\0"
    "\x0b: bad format\0"
    // The one source of 13 is a stamp that a DOS date cannot hold.
    "\x0d: invalid data (not 1980-2107)\0"
    // Critical errors, as DOS numbers them (DOS only).
    "\x13: write-protected\0"
    "\x15: drive not ready\0"
    "\x1f: general failure\0"
    "\x64: read error\0";

}  // namespace

TextView DosErrorText(uint16_t error) {
    for (const char* p = DosErrorTexts; *p != 0; p += TextView(p + 1).size + 2)
        if (static_cast<uint8_t>(*p) == error) return p + 1;
    return ": DOS error";
}

void IoError(uint16_t error, TextView name, const char* where) {
    ConQuoted(name.Empty() ? TextView("standard input") : TextView(), name, DosErrorText(error));
    RunError(ExitCodeOfDosError(error), where);
}
