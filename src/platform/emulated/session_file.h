// The session file named by TEMPORAX_DOSMEM: what the session changed in the
// top-level interpreter's environment block, and the DOS version, kept
// between runs as text a person can read and edit:
//
//   temporax-session 2
//   # a remark
//   dos 5.00
//   capacity 1040
//   set YESTERDAY=2006-04-28
//   unset TEMP
//
// At each run the block is the process environment with these changes
// applied in order ("set" replaces or adds the entry, "unset" removes the
// name), so that no other variable of the process (a token, a password)
// reaches the file. The first line is exactly "temporax-session 2". Then, in
// any order: "dos" and the version as major.minor with two minor digits
// (3.30, 6.22), once; "capacity" and the block's size in bytes, a multiple of
// 16 from 16 to 32768, once; and the changes. In an entry or name "\\" is a
// backslash and "\xHH" the byte HH; a zero byte cannot stand in either.
// Empty lines and lines that begin with "#" are remarks. A line may end in
// CR LF.
//
// Format 1, "temporax-session 1" with "entry" lines that hold the whole
// block, is still read; a run that changes it saves it in format 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One change: the entry NAME=value set, or the name removed.
struct SessionChange {
    bool Set = true;
    std::string Text;  // the entry when set, the name when removed

    bool operator==(const SessionChange&) const = default;
};

struct SessionState {
    uint8_t DosMajor = 5;
    uint8_t DosMinor = 0;
    uint16_t Capacity = 0;  // bytes
    // Format 1: the whole block, in block order.
    bool Whole = false;
    std::vector<std::string> Entries;
    // Format 2: the changes, in order.
    std::vector<SessionChange> Changes;

    bool operator==(const SessionState&) const = default;
};

constexpr uint16_t MaxSessionCapacity = 32768;  // COMMAND.COM's largest environment

// False, with the reason in `error` ("line 3: ..."), when the text is not a
// session file or its entries (format 1) or set entries (format 2) do not
// fit its capacity.
bool ParseSession(std::string_view text, SessionState& out, std::string& error);

// Always format 2.
std::string FormatSession(const SessionState& state);

// The bytes the entries take in a block, the terminating zero byte included.
uint32_t SessionBytesUsed(const std::vector<std::string>& entries);

// The name of an entry: up to its first "=", or the whole entry.
std::string_view EntryName(std::string_view entry);

// The block that the changes make of the process's entries, within
// `capacity` bytes: the set entries always (they fit, as ParseSession
// checked), the process's other entries in order while they fit.
std::vector<std::string> ApplyChanges(const std::vector<std::string>& process,
                                      const std::vector<SessionChange>& changes, uint32_t capacity);

// Adds to `changes` what turns the block `from` into the block `to`, name by
// name (the last entry of a name counts, as the program reads it); a name
// changed again replaces its earlier change.
void RecordChanges(const std::vector<std::string>& from, const std::vector<std::string>& to,
                   std::vector<SessionChange>& changes);
