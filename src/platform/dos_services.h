// The one interface to every DOS and BIOS service the program uses. Each build
// links exactly one definition of these functions: platform/dos/ (int 21h,
// int 1Ah, far memory), platform/posix/ or platform/win32/ (each with the DOS
// memory of platform/emulated/) or the unit tests' scriptable fake. There are no virtual calls: the choice is
// made at link time.
//
// Names are NUL-free views; implementations that need a NUL-terminated path copy
// the view themselves.
#pragma once

#include <cstdint>

#include "base/text.h"

// --- Clock -----------------------------------------------------------------

struct DosDate {
    uint16_t Year;    // 1980..2099 on a real DOS
    uint8_t Month;    // 1..12
    uint8_t Day;      // 1..31
    uint8_t Weekday;  // 0 = Sunday .. 6
};

struct DosTime {
    uint8_t Hour;        // 0..23
    uint8_t Minute;      // 0..59
    uint8_t Second;      // 0..59
    uint8_t Hundredths;  // 0..99
};

DosDate GetDosDate();  // int 21h 2Ah
DosTime GetDosTime();  // int 21h 2Ch

// The seed value of the random generator, taken from the time of day. Its bytes
// from the lowest: minute, hour, hundredths, second.
uint32_t ClockSeed();

// --- Real-time clock (int 1Ah), every byte packed BCD ----------------------

struct RtcDate {
    uint8_t Century, Year, Month, Day;  // function 04h
};
struct RtcTime {
    uint8_t Hours, Minutes, Seconds;  // function 02h
};

RtcDate ReadRtcDate();
RtcTime ReadRtcTime();

// --- Files -----------------------------------------------------------------

using Handle = uint16_t;
constexpr Handle StdInHandle = 0;
constexpr Handle StdOutHandle = 1;

enum class OpenMode : uint8_t {
    Read = 0,       // command files
    ReadWrite = 2,  // files whose stamp is read or set
};

// error is 0 on success, else the DOS error number (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied).
struct OpenResult {
    Handle File;
    uint16_t Error;
};
OpenResult OpenFile(TextView name, OpenMode mode);

// Each returns 0, or the DOS error number.
uint16_t CloseFile(Handle file);

struct ReadResult {
    uint16_t Count;  // bytes read; 0 at the end of the file
    uint16_t Error;  // 0, or the DOS error number
};
// The bytes as they are, also from standard input (lines are split by the
// program), except that a zero byte reads as a space: it then separates words
// as it does in the command tail, and no zero byte of a file can reach an
// environment block, where it would split an entry.
ReadResult ReadFile(Handle file, char* buffer, uint16_t size);

// The buffer that a command file at nesting depth `depth` (0 to
// CommandFileLevels - 1) is read into, and its size: as large as the
// platform's memory allows, and never below 512 bytes (a .COM has 64 KiB for
// everything, and keeps to 512).
constexpr uint8_t CommandFileLevels = 8;
struct ReadBuffer {
    char* Data;
    uint16_t Size;
};
ReadBuffer CommandFileBuffer(uint8_t depth);

// The packed FAT date (high word) and time (low word) of an open file.
struct StampResult {
    uint32_t Stamp;
    uint16_t Error;
};
StampResult GetFileStamp(Handle file);
uint16_t SetFileStamp(Handle file, uint32_t stamp);

// --- Console and standard streams --------------------------------------------

// The console device "CON", opened for writing at start; what is written
// reaches the console at once, whatever standard output is redirected to.
// OpenCon returns 0 or the DOS error number.
uint16_t OpenCon();
void ConWrite(TextView text);
void CloseCon();

// Standard output, buffered; a failed write is run-time error 101.
void StdOutWrite(TextView text);
// For the run-time error line only: writes without reporting a failure, since
// the failure being reported may be standard output's own. When standard
// output cannot take the line, it goes to the console, so it is never lost.
void StdOutWriteRaw(TextView text);
// Written out before a child runs, so that texts keep their order.
void StdOutFlush();

// The line end of the platform: CR LF on DOS, LF on the host.
TextView LineEnd();

// --- Program ---------------------------------------------------------------

// The longest word the program takes whole: a longer word that names a file
// or a variable is refused, any other is cut to this length. A DOS command
// tail holds 127 bytes and its words are cut at 80; a hosted shell hands over
// words as long as the 255-character text that carries them, less one, so
// that a parameter cut at 255 still shows as too long.
#if __STDC_HOSTED__
constexpr uint8_t MaxWordLength = 254;
#else
constexpr uint8_t MaxWordLength = 80;
#endif

// A 16-bit count: a host shell may pass far more than the 63 a DOS tail holds.
uint16_t ParamCount();
// Parameter i, 1-based, cut to the 255 characters a text holds.
void ParamStr(uint16_t i, Text<255>& out);

// The value of the program's own environment variable whose name equals the
// given name cut to 31 characters and upper-cased (a to z); empty when absent.
void OwnEnvVar(TextView name, Text<255>& value);

// Runs the program at `path` (cut to 79) with the command tail (cut to 126)
// and the program's own environment. Returns 0 once the child has run (its
// result is not examined), or the DOS error number when it could not be
// started at all (2 file not found, 3 path not found, 5 access denied,
// 8 not enough memory, 10 bad environment, 11 bad format).
uint16_t RunProgram(TextView path, TextView tail);

// Hands the interrupt vectors taken at start back to their owners, or takes
// them again: called before and after RunProgram.
void SwapVectors();

struct DosVersion {
    uint8_t Major, Minor;
};
DosVersion GetDosVersion();

// --- Memory by segment and offset ---------------------------------------------

uint8_t MemReadByte(uint16_t segment, uint16_t offset);
void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t OwnPsp();

// Runs of bytes within one segment, so that a scan or a move of an environment
// block costs a few instructions a byte rather than a call a byte: on the host
// a pointer and a length into the emulated memory (memchr, memmove, memcpy),
// on DOS one string instruction over the far segment. Every offset passed
// lies in the segment, and a run never passes its end: from + count <= 65536.
// Bytes are reached exactly as MemReadByte and MemWriteByte reach them.

// Walks the entries of an environment block (texts each ended by a zero
// byte) from the one that starts at offset, below limit, to the first that is
// empty or whose first `need` bytes equal the text's (none can when need
// exceeds the text's size). Start is where that entry begins and Zero the
// offset of its zero byte; Agree counts its first bytes that equal the text's,
// up to the zero byte and at most the text's size. When an entry has no zero
// byte below limit (or offset >= limit), Zero is limit and Agree 0.
struct EntryRun {
    uint16_t Start;
    uint16_t Zero;
    uint8_t Agree;
};
EntryRun MemFindEntry(uint16_t segment, uint16_t offset, uint16_t limit, TextView text, uint16_t need);
// Copies count bytes from offset `from` to offset `to`, lowest byte first, so
// that a run may move down over itself (to <= from).
void MemMoveDown(uint16_t segment, uint16_t to, uint16_t from, uint16_t count);
// Writes the bytes of the text, zero bytes included, from the offset on.
void MemWriteText(uint16_t segment, uint16_t offset, TextView bytes);

// --- Memory within the program ------------------------------------------------

// Each platform also supplies the C library's memcpy, memmove, memset, memcmp
// and memchr, which the compiler emits calls to and the core's CopyChars and
// FindChar ask for by name: the C library's own on the host and on Windows,
// platform/dos/compiler_support.cpp's loops in the .COM.

// --- What the core gives the platform ----------------------------------------

// The whole run, from the parameters to Halt: the one function of the core
// that a platform's entry calls, once its services are ready.
[[noreturn]] void ProgramMain();

// True when the word's argument is a file's name (O, O*, @): a platform
// whose names are not bytes of a code page may open it as the user gave it.
bool WordNamesFile(TextView word);

// The usage summary that --help shows on the hosted builds, in parts, each
// ended by a line end "\n": the usage lines and what the program does; the
// commands and the common forms. Each platform adds its own examples and
// where its manual is.
enum class HostedUsagePart : uint8_t { Head, Commands };
const char* HostedUsage(HostedUsagePart part);

// --- The end ---------------------------------------------------------------

// Flushes standard output (a failure there becomes exit code 101), closes the
// console and ends the program with the exit code.
[[noreturn]] void Halt(uint8_t code);
