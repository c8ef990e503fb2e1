// The session file named by TEMPORAX_DOSMEM: the top-level interpreter's
// environment block and the DOS version, kept between runs as text a person
// can read and edit:
//
//   temporax-session 1
//   # a remark
//   dos 5.00
//   capacity 1040
//   entry PATH=C:\\DOS
//
// The first line is exactly "temporax-session 1". Then, in any order: "dos"
// and the version as major.minor with two minor digits (3.30, 6.22), once;
// "capacity" and the block's size in bytes, a multiple of 16 from 16 to 32768,
// once; and one "entry" line per environment entry, in block order. In an
// entry "\\" is a backslash and "\xHH" the byte HH; a zero byte cannot stand
// in an entry. Empty lines and lines that begin with "#" are remarks. A line
// may end in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

struct SessionState {
    uint8_t DosMajor = 5;
    uint8_t DosMinor = 0;
    uint16_t Capacity = 0;  // bytes
    std::vector<std::string> Entries;

    bool operator==(const SessionState&) const = default;
};

constexpr uint16_t MaxSessionCapacity = 32768;  // COMMAND.COM's largest environment

// False, with the reason in `error` ("line 3: ..."), when the text is not a
// session file or its entries do not fit its capacity.
bool ParseSession(std::string_view text, SessionState& out, std::string& error);

std::string FormatSession(const SessionState& state);

// The bytes the entries take in a block, the terminating zero byte included.
uint32_t SessionBytesUsed(const std::vector<std::string>& entries);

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
    Ready,    // locked; `text` holds the file (empty for a new session)
    Refused,  // `why` says why (read-only, not a regular file, unreadable)
    Busy,     // another run held the lock for SessionLockWaitSeconds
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
