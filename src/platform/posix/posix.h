// What the POSIX platform's pieces share among themselves (not the core, not
// the emulated DOS memory, which reaches the OS only through emulated/os.h).
#pragma once

#include <cstddef>
#include <sys/types.h>

// The POSIX platform implements the emulation's OS header and calls the
// emulated memory's few entry points.
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"

// True once a break has come; the run then ends by the break's signal.
bool HostBreakPending();
// Ends the process: by the break's own signal when a break came (its
// default action restored), else with the exit code. Nothing is flushed.
[[noreturn]] void HostEndRun(uint8_t code);
// The child that `!` runs, 0 when none: SIGTERM and SIGHUP are passed on to it.
void HostChildRuns(pid_t pid);
// Takes the break signals, and ignores SIGXFSZ, so that a write beyond a file
// size limit fails with an error instead of killing the run; main calls it
// first.
void HostInstallBreak();

// The one read and write of the host: each resumes after a signal. HostRead
// notices a break before and after each try, so that a break that comes with
// the end of input still ends the run; it returns the count read, 0 at the
// end, or -1 with errno set. HostWriteAll is false (errno set) when a write
// failed; a break that interrupts it is noticed too.
ssize_t HostRead(int fd, void* buffer, size_t size);
bool HostWriteAll(int fd, const void* data, size_t size);

// Whether the locale (LC_ALL, LC_CTYPE, LANG) is a UTF-8 one: the console
// then shows code page 437 as UTF-8, and the commands typed as the UTF-8
// characters of their bytes are taken.
bool HostUtf8Locale();

// The process variables the program asks for (variables.cpp).
enum class Variable : uint8_t { Tz, TzDir, FixedClock, SessionFile, LcAll, LcCtype, Lang, Count };
// A variable's value as the process's environment held it at the first
// question, or nullptr when it is unset; the one walk of the environment
// takes every name at once. The program's own changes to the environment
// (TEMPORAX_DOSMEM made absolute, TZ handed to the C library) each follow
// the only reading of the variable.
const char* HostVariable(Variable v);

// The process's command line, kept by main for ParamCount and ParamStr.
extern int HostArgc;
extern char** HostArgv;

// Puts back what standard input, a regular file, was read ahead past what
// the program took (files.cpp): before a child runs and at the end.
void HostStdInPutBack();
