// The session file named by TEMPORAX_DOSMEM: what the session changed in the
// top-level interpreter's environment block, and the DOS version, kept
// between runs as text a person can read and edit:
//
//   temporax-session 3
//   # a remark
//   dos 5.00
//   capacity 1040
//   set YESTERDAY=2006-04-28
//   unset TEMP
//   end
//
// At each run the block is the process environment with these changes
// applied in order ("set" replaces or adds the entry, "unset" removes the
// name), so that no other variable of the process (a token, a password)
// reaches the file. The first line is exactly "temporax-session 3". Then, in
// any order: "dos" and the version as major.minor with two minor digits
// (3.30, 6.22), once; "capacity" and the block's size in bytes, a multiple of
// 16 from 16 to 32768, once; and the changes, a "set" with NAME=value (a name
// of at least one byte), an "unset" with a name. In an entry or name "\\" is
// a backslash and "\xHH" the byte HH; a zero byte cannot stand in either, nor
// anywhere in the file. Lines that are empty, hold only spaces or begin with
// "#" are remarks. The last line is "end", which the writer puts last, so
// that a file cut short anywhere (at a line end too) is refused. A line may
// end in CR LF.
//
// Format 2 ("temporax-session 2", written by 1.0.0) is the same without the
// end line; it is still read, and a run that changes it saves it as format 3.
//
// Everything here works in fixed buffers: no allocation at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/bytes.h"

constexpr uint16_t MaxSessionCapacity = 32768;  // COMMAND.COM's largest environment

// The largest session file read or written. Set entries fill at most the
// 32 KiB block; written with every byte as \xHH and "set " before each,
// they take at most 5 bytes a block byte; the unsets beside them are names
// of the process environment, at most another 32 KiB block's worth
// written the same way, 7 bytes a block byte ("unset " and its line end).
constexpr uint32_t MaxSessionFileBytes = 12u * MaxSessionCapacity + 1024;

// Room for a list that was lent none: taken at its first use, once, from a
// store for lists that last through the run. The session's own lists are
// lent theirs in its working room instead (session_life.cpp).
void LendLastingRoom(Room& room, uint32_t capacity);

// The entries of an environment block, each followed by its zero byte, in
// block order: no entry is empty.
struct EntryList {
    uint32_t Count = 0;
    Room Text;  // of MaxSessionCapacity bytes where it was lent none

    EntryList() = default;
    EntryList(const EntryList&) = delete;
    // A copy takes the entries into this list's own room.
    EntryList& operator=(const EntryList& o) {
        if (this != &o) {
            Clear();
            Ensure();
            Text.Add(o.Text.Data, o.Text.Size);
            Count = o.Count;
        }
        return *this;
    }
    void Ensure() {
        if (Text.Data == nullptr) LendLastingRoom(Text, MaxSessionCapacity);
    }
    void Clear() {
        Text.Clear();
        Count = 0;
    }
    // False when the entry does not fit.
    bool Add(const char* entry, size_t size);
    // The bytes the entries take in a block, the terminating zero byte included.
    uint32_t BlockBytes() const { return Text.Size + 1; }
    bool operator==(const EntryList& o) const { return Count == o.Count && Text == o.Text; }
};

// Entries as they lie in a block or a list, each followed by its zero byte:
// what RecordChanges compares, without a copy of either.
struct EntryView {
    const char* Data = nullptr;
    uint32_t Size = 0;   // the entries' bytes, not the block's terminating zero
    uint32_t Count = 0;  // of entries
    bool operator==(const EntryView& o) const { return Count == o.Count && Size == o.Size && SameBytes(Data, o.Data, Size); }
};
inline EntryView ViewOf(const EntryList& list) { return EntryView{list.Text.Data, list.Text.Size, list.Count}; }

// Walks the zero-ended texts of a buffer: `at` moves to the next.
inline bool NextText(const char*& at, const char* end, const char*& text, uint32_t& size) {
    if (at >= end) return false;
    text = at;
    size = static_cast<uint32_t>(std::strlen(at));
    at += size + 1;
    return true;
}

// The changes, in order: each a kind byte ('s' set, 'u' unset), the entry
// (set) or the name (unset), and a zero byte.
struct ChangeList {
    Room Text;  // of MaxSessionFileBytes bytes where it was lent none

    ChangeList() = default;
    ChangeList(const ChangeList&) = delete;
    ChangeList& operator=(const ChangeList&) = delete;
    void Ensure() {
        if (Text.Data == nullptr) LendLastingRoom(Text, MaxSessionFileBytes);
    }
    void Clear() { Text.Clear(); }
    bool Add(bool set, const char* text, size_t size);
    bool operator==(const ChangeList& o) const { return Text == o.Text; }
};

// All zero until Reset, so that a static one needs no start-up code nor room
// in the file.
struct SessionState {
    uint8_t DosMajor = 0;
    uint8_t DosMinor = 0;
    uint16_t Capacity = 0;  // bytes
    ChangeList Changes;

    // A new session: DOS 5.00, no capacity yet, no changes.
    void Reset() {
        DosMajor = 5;
        DosMinor = 0;
        Capacity = 0;
        Changes.Clear();
    }
    bool operator==(const SessionState& o) const {
        return DosMajor == o.DosMajor && DosMinor == o.DosMinor && Capacity == o.Capacity && Changes == o.Changes;
    }
};

// A reason of a refusal, "line 3: ...".
using SessionError = Bytes<200>;

// False, with the reason in `error`, when the text is not a session file or
// its set entries do not fit its capacity. `out` is then undefined.
bool ParseSession(const char* text, uint32_t size, SessionState& out, SessionError& error);

// Always format 3; false when the text would not fit a session file.
bool FormatSession(const SessionState& state, Room& out);

// The name of an entry: its bytes up to its first "=" (or its end).
uint32_t EntryNameSize(const char* entry, uint32_t size);

// The block that the changes make of the process's entries, within
// `capacity` bytes: the set entries always (they fit, as ParseSession
// checked), the process's other entries in order while they fit.
// A text's name (its bytes up to "=" or the zero byte that ends the text),
// measured and hashed once: a slot of a name table.
struct NameKey {
    const char* Text;
    uint32_t Size;
    uint32_t Hash;
};
// A session of at most FewChanges changes (most) takes its name table from
// `few`, which the caller lends where its other lists lie: no page of the
// tables' own pool for a few hundred bytes. Without `few`, the pool.
constexpr uint32_t FewChanges = 40;
struct FewChangesTable {
    NameKey Slots[64];
};
void ApplyChanges(const EntryList& process, const ChangeList& changes, uint32_t capacity, EntryList& out,
                  FewChangesTable* few = nullptr);

// Adds to `changes` what turns the block `from` into the block `to`, name by
// name (the last entry of a name counts, as the program reads it); a name
// changed again replaces its earlier change. An entry that no set line can
// hold (no "=", or an empty name) is never recorded.
void RecordChanges(const EntryView& from, const EntryView& to, ChangeList& changes);
inline void RecordChanges(const EntryList& from, const EntryList& to, ChangeList& changes) {
    RecordChanges(ViewOf(from), ViewOf(to), changes);
}
