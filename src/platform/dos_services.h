// The one interface to every DOS and BIOS service the program uses. Each build
// links exactly one definition of these functions: platform/dos/ (int 21h,
// int 1Ah, far memory), platform/posix/ or platform/win32/ (each with the DOS
// memory of platform/emulated/) or the unit tests' scriptable fake. There are
// no virtual calls: the choice is made at link time.
//
// It declares only what a backend defines. What the core gives the platform
// (ProgramMain, standard output's buffer that the platform's own ways out
// write out) is the other direction: platform/core_services.h.
//
// Names are NUL-free views; implementations that need a NUL-terminated path copy
// the view themselves.
#pragma once

#include <cstdint>

#include "base/exit_codes.h"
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

// The text of the hosted builds' fixed clock, TEMPORAX_NOW, cut to 255 bytes:
// false when the variable is not set (always on DOS). The program reads it
// (moment/fixed_clock.h).
bool FixedClockText(Text<255>& text);
constexpr char FixedClockVariable[] = "TEMPORAX_NOW";

// --- Real-time clock (int 1Ah), every byte packed BCD ----------------------

struct RtcDate {
    uint8_t Century, Year, Month, Day;  // function 04h
};
struct RtcTime {
    uint8_t Hours, Minutes, Seconds;  // function 02h
};

RtcDate ReadRtcDate();
RtcTime ReadRtcTime();

// 0..99 as two BCD digits, as the clock chip keeps them.
constexpr uint8_t BcdOf(unsigned v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// --- Files -----------------------------------------------------------------

using Handle = uint16_t;
constexpr Handle StdInHandle = 0;
constexpr Handle StdOutHandle = 1;

// DOS opens a file for its stamp with read and write access (open mode 2),
// for both forms; a hosted build asks for what the form needs: the right to
// read the stamp, or the right to write the file for setting it.
enum class OpenMode : uint8_t {
    Read,      // command files
    GetStamp,  // files whose stamp is read
    SetStamp,  // files whose stamp is set
};

// error is 0 on success, else the DOS error number (DosErr: 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied).
struct OpenResult {
    Handle File;
    uint16_t Error;
};
// A file's name, and where it came from: the command-line parameter (1 for
// the first) whose bytes from `At` on hold it, or 0 for a name that no
// parameter holds as it is (one read from a command file). A platform whose
// names are not bytes of a code page opens it as the user gave it.
struct FileName {
    TextView Name;
    uint32_t Param;
    uint8_t At;
};
OpenResult OpenFile(FileName name, OpenMode mode);

// Each returns 0, or the DOS error number.
uint16_t CloseFile(Handle file);

struct ReadResult {
    uint16_t Count;  // bytes read; 0 at the end of the file
    uint16_t Error;  // 0, or the DOS error number
};
// The bytes as they are, also from standard input: lines are split, and zero
// bytes read as spaces, by the program.
ReadResult ReadFile(Handle file, char* buffer, uint16_t size);

// True when the handle is a character device (the console or a terminal, NUL,
// a serial port) rather than a file or a pipe. A read from a device may wait
// for a person, so the core writes out standard output before each one; a
// handle that cannot be asked is no device.
bool IsDevice(Handle file);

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
// The bytes as they are: a name, a value or a word shows as the user gave it.
void ConWrite(TextView text);
// Text of the program's own in code page 437 (the pause prompt's 9Ch): a
// console that shows another character set (a UTF-8 locale) shows the
// characters it stands for.
void ConWriteOwn(TextView text);
void CloseCon();

// Every message on the console begins with this, the core's and the
// platform's own alike.
constexpr TextView MessagePrefix{" TEMPORAX: "};

// Standard output, the platform's side: thin. The core buffers what it
// writes (StdOutWrite below) in the memory StdOutBuffer gives, as large as
// the platform's memory allows (a .COM keeps to 256 bytes), and hands full
// buffers to WriteStdOut, which writes the bytes at once and says whether all
// of them were written. What a failed write means is the core's to decide.
struct OutBuffer {
    char* Data;
    uint16_t Size;
};
OutBuffer StdOutBuffer();
bool WriteStdOut(const char* data, uint16_t size);
// True when standard output is the console itself (the screen that ConWrite
// writes to: DOS's console device, or on the host the same file as the
// console), false when it is redirected away from it.
bool StdOutIsConsole();

// The line end of the platform: CR LF on DOS, LF on the host.
TextView LineEnd();

// --- Program ---------------------------------------------------------------

// A 32-bit count: a host shell may pass far more than the 63 a DOS tail
// holds, 65,536 and more among them.
uint32_t ParamCount();
// Parameter i, 1-based, cut to the 255 characters a text holds; false when
// it was cut (a host shell passes any length; a DOS tail holds 127 bytes).
bool ParamStr(uint32_t i, Text<255>& out);

// How much of a word, a program's path and a command tail the platform takes
// whole; the program refuses a longer name, path or tail rather than use a
// cut one, which would be another file, variable or command. DOS cuts the
// words of its 127-byte command tail at 80, and int 21h 4B00h takes a path of
// 79 characters (80 bytes with its zero) and a tail of 126 (128 bytes with
// its length byte and CR). The hosted builds take what a Text holds: a word,
// a path and a tail of 255 (a longer parameter is refused, ParamStr).
struct PlatformLimits {
    uint8_t Word, ProgramPath, CommandTail;
};
PlatformLimits Limits();

// The interpreter that runs a ! line when COMSPEC is not set: none on DOS
// (empty), which has no shell but the one COMSPEC names; the system's own
// shell on the hosted builds.
TextView DefaultInterpreter();

// Runs the program at `path` (at most Limits().ProgramPath characters) with
// the command tail (at most Limits().CommandTail) and the program's own
// environment. Returns 0 once the child has run (its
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

// --- The end ---------------------------------------------------------------

// The one way out: the last of standard output (StdOutFinish), then the
// console closed and the program ended with the exit code.
[[noreturn]] void Halt(ExitCode code);
