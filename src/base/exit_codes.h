// The numbers a run ends with and the DOS error numbers they come from: a leaf
// that both the core and the platform read, and that includes nothing of the
// program.
#pragma once

#include <cstdint>

// The DOS error numbers that the services report (0 is success) and that the
// program gives a text of its own.
namespace DosErr {
constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidHandle = 6;
constexpr uint16_t NotEnoughMemory = 8;
constexpr uint16_t BadEnvironment = 10;
constexpr uint16_t BadFormat = 11;
constexpr uint16_t InvalidData = 13;  // a stamp that a DOS date cannot hold
constexpr uint16_t WriteProtected = 19;
constexpr uint16_t DriveNotReady = 21;
constexpr uint16_t GeneralFailure = 31;
constexpr uint16_t ReadFault = 100;
}  // namespace DosErr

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
    NameTooLong = 7,     // a word, or a file or variable name, too long to take whole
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
static_assert(static_cast<uint8_t>(ExitCodeOfDosError(DosErr::FileNotFound)) == 2 &&
              ExitCodeOfDosError(256) == ExitCode::GeneralFailure && ExitCodeOfDosError(0) == ExitCode::GeneralFailure &&
              ExitCodeOfDosError(DosErr::GeneralFailure) == ExitCode::GeneralFailure);
