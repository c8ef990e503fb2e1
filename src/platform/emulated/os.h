// The one narrow header between the emulated DOS memory (this folder, shared
// by the POSIX and the Windows platforms) and the operating system: what the
// emulation asks of the OS, each defined once by posix/ and once by win32/.
// Nothing here decides a rule of the program; each function only maps a
// need of the emulation onto its OS.
#pragma once


#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/dos_services.h"

// The process environment's entries ("NAME=value"), in the order the process
// got them, in the byte form the program's memory holds.
std::vector<std::string> HostProcessEntries();

// The program's own path, as DOS appends it to the program's own block.
std::string HostProgramPath();

// The session file that TEMPORAX_DOSMEM names; empty when there is none.
std::string HostSessionPath();

// Ends the process at once with the exit code: nothing more is flushed.
[[noreturn]] void HostExitNow(ExitCode code);

// A break (Ctrl-C, or SIGTERM or SIGHUP, which end a run the same way) is
// noticed, as on DOS, at the next call of a platform service, where the run
// can end in order (the session file saved) with exit code 255. A second break
// before then ends the process at once.
void HostCheckBreak();
// Holds the break signals back (true) or lets them come again (false), so that
// a second break cannot end the process half-way through saving the session.
void HostHoldBreaks(bool hold);

// Writes to the console (standard error) with control bytes shown as ^X, as
// every message is written.
void HostConWrite(const char* text, size_t size);

// --- The file itself -------------------------------------------------------

// How long a run waits for another run to let go of the session.
constexpr int SessionLockWaitSeconds = 10;

// A session file opened and locked for the whole run. The path is followed
// through symbolic links to its target, beside which the file is saved.
struct SessionFile {
    std::string Path;    // as TEMPORAX_DOSMEM names it, for messages
    std::string Target;  // the file itself, links resolved
    int Fd = -1;         // holds the exclusive lock
    struct stat Stat {};  // the file as it was found (owner, group, mode)
};

enum class SessionOpen {
    Ready,       // locked; `text` holds the file (empty for a new session)
    NotSession,  // not a regular file, or far too large for one
    ReadOnly,    // the file has no write permission
    Busy,        // another run held the lock for SessionLockWaitSeconds
    Failed,      // the system refused; `why` says why
};

// Opens the file (creating it empty when it does not exist), takes the lock
// and reads it. Between tries for the lock `wait` is called.
SessionOpen OpenSessionFile(SessionFile& file, std::string& text, std::string& why, void (*wait)());

// Saves `text` atomically: a temporary file beside the target, with the
// found file's owner, group and mode, renamed over it. Nothing is left
// behind when it fails; `why` then says why.
bool SaveSessionFile(const SessionFile& file, const std::string& text, std::string& why);

// Lets go of the lock.
void CloseSessionFile(SessionFile& file);
