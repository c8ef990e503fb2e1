// The one interface to every DOS and BIOS service the program uses. Each build
// links exactly one definition of these functions: platform/dos/ (int 21h,
// int 1Ah, far memory), platform/posix/ or platform/win32/ (each with the DOS
// memory of platform/emulated/) or the unit tests' scriptable fake. There are
// no virtual calls: the choice is made at link time.
//
// The few functions at the end go the other way: the core defines them and
// the platform calls them. ProgramMain is the run; StdOutWrite, StdOutFlush
// and StdOutFinish are standard output's buffer, whose rules (what a failed
// write means, where the run-time error line goes) are the core's, and which
// the platform's own ways out (Halt, a break) must write out.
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
// Parameter i, 1-based, cut to the 255 characters a text holds.
void ParamStr(uint32_t i, Text<255>& out);

// How much of a word, a program's path and a command tail the platform takes
// whole; the program refuses a longer name, path or tail rather than use a
// cut one, which would be another file, variable or command. DOS cuts the
// words of its 127-byte command tail at 80, and int 21h 4B00h takes a path of
// 79 characters (80 bytes with its zero) and a tail of 126 (128 bytes with
// its length byte and CR). The hosted builds take what a Text holds: a word
// of 254, so that a parameter cut at 255 still shows as too long, and a path
// and a tail of 255.
struct PlatformLimits {
    uint8_t Word, ProgramPath, CommandTail;
};
PlatformLimits Limits();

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

// --- What the core gives the platform ----------------------------------------

// The whole run, from the parameters to Halt: the one function of the core
// that a platform's entry calls, once its services are ready.
[[noreturn]] void ProgramMain();

// Where the word's command character stands: after a leading "-" or "/" of a
// word of two or more characters, else first.
uint8_t CommandPlace(TextView word);

// True when the word's argument is a file's name (O, O*, @): a platform
// whose names are not bytes of a code page may open it as the user gave it.
bool WordNamesFile(TextView word);

// The usage summary that --help shows on the hosted builds, in parts, each
// ended by a line end "\n": the usage lines and what the program does; the
// commands and the common forms. Each platform adds its own examples and
// where its manual is.
enum class HostedUsagePart : uint8_t { Head, Commands };
const char* HostedUsage(HostedUsagePart part);
// Writes such a text to standard output, each "\n" as the platform's line end.
void StdOutLines(const char* text);

// --- The end ---------------------------------------------------------------

// Every exit code the program ends with, by its cause. A failed input/output
// operation ends with the system's error number instead (ExitCodeOfDosError),
// so 2, 3 and 5 also stand for "file not found", "path not found" and "access
// denied"; the message on the console tells the two apart.
enum class ExitCode : uint8_t {
    Ok = 0,              // the last word done, or the banner shown
    NegativeNumber = 1,  // a negative number reached the digit strings
    BadNumber = 2,       // a numeric argument that is no number
    BadOption = 3,       // a command character that no command uses
    TooManyFields = 4,   // a date-time text of more than six fields
    NoStampFile = 5,     // the file named for a time stamp cannot be opened
    NameTooLong = 7,     // a file or variable name cut short
    NoMemory = 8,        // the DOS start: too little free memory
    NoCpu = 9,           // the DOS start: an 8086, 8088 or 286
    RunFailed = 10,      // the program named to run could not be started
    EnvReadFailed = 11,  // the variable to run cannot be read
    SessionFile = 12,    // the hosted session file is damaged or cannot be saved
    BadFixedClock = 14,  // the hosted builds' TEMPORAX_NOW is set, but not to a moment
    GeneralFailure = 31, // a DOS error number that an exit code cannot hold
    ReadError = 100,     // run-time error: a read from a file or device failed
    WriteError = 101,    // run-time error: a write to a file or device failed
    Range = 201,         // run-time error: a value outside its field or parameter
    Stack = 202,         // run-time error: command files nested too deep
    Overflow = 215,      // run-time error: an arithmetic result overflows
    Break = 255,         // Ctrl-C or Ctrl-Break
};

// The exit code of a DOS error number: the number itself, or GeneralFailure
// (DOS's own error 31) for one that an exit code cannot hold.
constexpr ExitCode ExitCodeOfDosError(uint16_t error) {
    return error >= 1 && error <= 255 ? static_cast<ExitCode>(error) : ExitCode::GeneralFailure;
}
static_assert(static_cast<uint8_t>(ExitCodeOfDosError(2)) == 2 && ExitCodeOfDosError(256) == ExitCode::GeneralFailure &&
              ExitCodeOfDosError(0) == ExitCode::GeneralFailure);

// Standard output, buffered by the core; the platform's own messages (--help)
// write through it too. A failed write is run-time error 101.
void StdOutWrite(TextView text);
// Writes out what is buffered: before a child runs, so that texts keep their
// order, and before a word acts outside the program.
void StdOutFlush();
// The last of standard output, for Halt: writes out what is buffered, and
// returns the exit code to end with. A failure that no run-time error has
// reported yet puts "Runtime error 101 at Halt." on the console and gives 101
// in place of `code`.
ExitCode StdOutFinish(ExitCode code);

// The one way out: the last of standard output (StdOutFinish), then the
// console closed and the program ended with the exit code.
[[noreturn]] void Halt(ExitCode code);
