// What the host platform's pieces share among themselves (not the core).
#pragma once

#include <cstddef>
#include <sys/types.h>

// Runs once on every way out, before the process ends: the emulated DOS
// memory saves its session file here.
void HostBeforeExit();

// A break (Ctrl-C, or SIGTERM or SIGHUP, which end a run the same way) is
// noticed, as on DOS, at the next call of a platform service, where the run
// can end in order (the session file saved) with exit code 255. A second break
// before then ends the process at once.
void HostCheckBreak();
// True once a break has come; the end of the run then has exit code 255.
bool HostBreakPending();
// Takes the break signals, and ignores SIGXFSZ, so that a write beyond a file
// size limit fails with an error instead of killing the run; main calls it
// first.
void HostInstallBreak();
// Holds the break signals back (true) or lets them come again (false), so that
// a second break cannot end the process half-way through saving the session.
void HostHoldBreaks(bool hold);

// The one read and write of the host: each resumes after a signal. HostRead
// notices a break between tries; it returns the count read, 0 at the end, or
// -1 with errno set. HostWriteAll is false (errno set) when a write failed.
ssize_t HostRead(int fd, void* buffer, size_t size);
bool HostWriteAll(int fd, const void* data, size_t size);

// Writes to the console (standard error) with control bytes shown as ^X, as
// every message is written.
void HostConWrite(const char* text, size_t size);

// The process's command line, kept by main for ParamCount and ParamStr.
extern int HostArgc;
extern char** HostArgv;
