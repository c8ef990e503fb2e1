// The one narrow header between the emulated DOS memory (this folder, shared
// by the POSIX and the Windows platforms) and the operating system: what the
// emulation asks of the OS, each defined once by posix/ and once by win32/.
// Nothing here decides a rule of the program; each function only maps a
// need of the emulation onto its OS. Plain bytes and fixed buffers: no
// allocation at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/bytes.h"

// A text of a message built piece by piece (a path, a reason); what does
// not fit is dropped.
using LongText = Bytes<8192>;

// Calls `each` with every entry of the process environment ("NAME=value"),
// in the order the process got them, in the byte form the program's memory
// holds.
void HostProcessEntries(void (*each)(const char* entry, size_t size, void* context), void* context);

// The program's own path, as DOS appends it to the program's own block, cut
// to `size` bytes; returns its length.
size_t HostProgramPath(char* out, size_t size);

// Whether TEMPORAX_DOSMEM names a session file; `named` then points to its
// name as the variable gives it, for messages (text of the host's that
// lasts through the run, ended by a zero byte). A relative name is made absolute
// here, in the process environment too, so that a child in another folder
// (whose environment comes from this process's) names the same file. Called
// once, before OpenSessionFile.
bool HostSessionPath(const char*& named);

// The ways that keep a value where no session keeps a write, in the idioms
// of the system's own shell, for the message that says so.
extern const char HostKeepAdvice[];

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
// every message is written (emulated/console.cpp).
void HostConWrite(const char* text, size_t size, bool own = false);
// The OS's part of it: the bytes as they are shown on the console, written
// at once. The console is a message channel: a failure to show a message has
// nowhere to be reported.
void HostConsoleBytes(const char* text, size_t size, bool own);

// Starts the program at `path` with the command tail (RunProgram's), with
// the process's own environment and the changes HostChildChanges gives
// applied to it, and waits for it to end. Returns 0 once it has run, or the
// DOS error number nearest to why it could not start.
uint16_t HostSpawn(TextView path, TextView tail);

// --- The file itself -------------------------------------------------------

// How long a run waits for another run to let go of the session.
constexpr int SessionLockWaitSeconds = 10;

enum class SessionOpen {
    Ready,        // locked; `text` holds the file (empty for a new session)
    NotSession,   // not a regular file, or far too large for one
    ReadOnly,     // the file has no write permission
    Busy,         // another run held the lock for SessionLockWaitSeconds
    ForeignLink,  // a symbolic link of another user on the way; `why` names it
    NotOwned,     // the file is another user's
    OpenToOthers, // group or others may write the file
    Failed,       // the system refused; `why` says why
};

// Opens the file that HostSessionPath named (creating it empty when it does
// not exist), takes the lock for the run and reads it into `text`, which
// holds `capacity` bytes (a larger file is NotSession). Between tries for
// the lock `wait` is called.
SessionOpen OpenSessionFile(char* text, uint32_t capacity, uint32_t& size, LongText& why, void (*wait)());

// Saves `text` atomically: a temporary file beside the target, with the
// found file's owner, group and mode, put in its place, so that the file is
// whole at every moment, and on the disk before this returns. Nothing is
// left behind when it fails (a session this run created goes too); `why`
// then says why.
bool SaveSessionFile(const char* text, uint32_t size, LongText& why);

// Lets go of the lock.
void CloseSessionFile();
