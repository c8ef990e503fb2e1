// The emulated DOS memory of the host: a 1 MiB byte array holding a real arena
// of memory control blocks with two processes, laid out as DOS lays them out
// (see dos_layout.h), so that FindEnvBlock and EnvAccess run on it unchanged.
//
// - Level 0, the program's own PSP, has a block that starts as a copy of the
//   process environment, followed by the word 1 and the program's path as DOS
//   appends them.
// - Its parent, the top-level interpreter, names itself as parent. Its block
//   is a copy of the process environment too, and its changes end with the
//   run; unless TEMPORAX_DOSMEM names a session file, whose changes (and
//   capacity and DOS version) then apply to that copy, and which takes the
//   run's changes back when the run ends, whichever way it ends. Only the
//   changes are saved, never the process environment itself.
//
// The memory is built on first use: the session file is read, or refused,
// when the run first reaches an environment. Every list lives in a fixed
// buffer sized by the 32 KiB block or the session file's own limit.
#include "platform/emulated/dosmem.h"

#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/dos_layout.h"
#include "platform/emulated/os.h"
#include "platform/emulated/session_file.h"

namespace {

// Room for variables that a run adds to a block copied from the process.
constexpr uint32_t SpareBytes = 1024;
constexpr DosVersion DefaultVersion{5, 0};
// DOS appends at most a path of 127 bytes to the program's own block.
constexpr uint32_t ProgramPathBytes = 127;

uint8_t Memory[DosMemoryBytes];
TwoProcesses Procs{};
DosVersion Version = DefaultVersion;

// Where the memory and its session file stand in the run.
enum class Phase : uint8_t {
    Unbuilt,    // nothing read yet: the memory is built at first use
    Building,   // being built: the session file is being opened and read
    NoSession,  // built; no session file, so the changes end with the run
    Held,       // the file read and locked: saved at the end, or before a child
    Lent,       // saved and let go while a child runs; read again after it
    Closed,     // saved at the end, or refused: nothing more is done with it
};

struct HostSession {
    Phase Stage = Phase::Unbuilt;
    // The file held a session (it was not empty): its changes, capacity and
    // version apply. Else the session starts now and is saved even if the
    // run changes nothing.
    bool Existed = false;
    LongText Named;       // as TEMPORAX_DOSMEM names it, for messages
    SessionState Loaded;  // as read, or the new session's start
    // What this run's changes are taken against: the top-level block at the
    // start (the process environment with the file's changes).
    EntryList StartBlock;
    // What the program's own block started as: the level-0 writes and
    // removals that a child inherits are taken against it.
    EntryList OwnStart;
};
HostSession Session;

// The working lists, each used by one step at a time.
EntryList Process;      // the process environment, as the blocks take it
EntryList Entries;      // a block as it stands
Bytes<MaxSessionCapacity + 2> TopBytes;
Bytes<MaxSessionCapacity + 2 + 2 + ProgramPathBytes + 1> OwnBytes;
Bytes<MaxSessionFileBytes> FileText;
SessionState Now;

LongText Said;

void SayStart() {
    Said.Clear();
    Said.Add(MessagePrefix);
}
void SayEnd() {
    TextView end = LineEnd();
    Said.Add(end.data, end.size);
    HostConWrite(Said.Data, Said.Size);
}
void SayNamed(const char* before, const char* after) {
    SayStart();
    Said.Add(before);
    Said.Add(Session.Named.Data, Session.Named.Size);
    Said.Add(after);
}

[[noreturn]] void Refuse() {
    SayEnd();
    Halt(ExitCode::SessionFile);
}

// A process variable that the block has no room for.
bool Dropped = false;

// The process environment's entries, as many as a block of the largest size
// holds with its room to spare.
void TakeEntry(const char* entry, size_t size, void* context) {
    auto& list = *static_cast<EntryList*>(context);
    if (size == 0) return;
    if (size + 1 + list.BlockBytes() + SpareBytes > MaxSessionCapacity) {
        Dropped = true;
        return;
    }
    // A zero byte cannot stand in an entry: what follows it is not the entry's.
    const void* zero = std::memchr(entry, '\0', size);
    list.Add(entry, zero == nullptr ? size : static_cast<size_t>(static_cast<const char*>(zero) - entry));
}
void ProcessEntries(EntryList& out) {
    out.Clear();
    HostProcessEntries(TakeEntry, &out);
}

uint16_t RoomyParagraphs(uint32_t bytes) {
    uint32_t capacity = bytes + SpareBytes;
    if (capacity > MaxSessionCapacity) capacity = MaxSessionCapacity;
    return ParagraphsFor(capacity);
}

void BreakWhileWaiting() { HostCheckBreak(); }

// Reads the session file into Loaded, holding its lock from here to the end
// of the run; false for a new session (no file yet, or an empty one).
bool ReadSession() {
    uint32_t size = 0;
    LongText why;
    SessionOpen result = OpenSessionFile(FileText.Data, FileText.Capacity, size, why, BreakWhileWaiting);
    if (result != SessionOpen::Ready) Session.Stage = Phase::Closed;
    switch (result) {
    case SessionOpen::Ready: break;
    case SessionOpen::NotSession:
        SayNamed("the session file ", " is not a session file; it is left as it is");
        Refuse();
    case SessionOpen::ReadOnly:
        SayNamed("the session file ", " is read-only; it is left as it is");
        Refuse();
    case SessionOpen::Busy:
        SayNamed("the session file ", " is in use by another run; it is left as it is");
        Refuse();
    case SessionOpen::ForeignLink:
        SayNamed("the session file ", " is reached through ");
        Said.Add(why.Data, why.Size);
        Said.Add(", a symbolic link of another user; it is left as it is");
        Refuse();
    case SessionOpen::NotOwned:
        SayNamed("the session file ", " belongs to another user; it is left as it is");
        Refuse();
    case SessionOpen::OpenToOthers:
        SayNamed("the session file ", " can be written by others; it is left as it is");
        Refuse();
    case SessionOpen::Failed:
        SayNamed("cannot read the session file ", ": ");
        Said.Add(why.Data, why.Size);
        Refuse();
    }
    Session.Stage = Phase::Held;
    if (size == 0) return false;
    SessionError error;
    if (!ParseSession(FileText.Data, size, Session.Loaded, error)) {
        Session.Stage = Phase::Closed;
        CloseSessionFile();
        SayNamed("the session file ", " is damaged (");
        Said.Add(error.Data, error.Size);
        Said.Add("); it is left as it is");
        Refuse();
    }
    return true;
}

uint32_t CapacityOf(uint16_t block) { return static_cast<uint32_t>(DosLayout(Memory).Paragraphs(block)) * 16; }

// The entries of the block at `segment`, read up to its empty entry or its
// capacity, whichever comes first, as the program reads them.
void ReadEntries(uint16_t segment, uint32_t capacity, EntryList& out) {
    out.Clear();
    uint32_t origin = DosLayout::Linear(segment, 0);
    uint32_t start = 0;
    for (uint32_t k = 0; k < capacity; ++k) {
        if (Memory[(origin + k) & (DosMemoryBytes - 1)] != 0) continue;
        if (k == start) return;
        char entry[MaxSessionCapacity];
        for (uint32_t j = start; j < k; ++j) entry[j - start] = static_cast<char>(Memory[(origin + j) & (DosMemoryBytes - 1)]);
        out.Add(entry, k - start);
        start = k + 1;
    }
    if (start < capacity) {
        char entry[MaxSessionCapacity];
        for (uint32_t j = start; j < capacity; ++j)
            entry[j - start] = static_cast<char>(Memory[(origin + j) & (DosMemoryBytes - 1)]);
        out.Add(entry, capacity - start);
    }
}

// The bytes of a block holding these entries: each with its zero byte, then
// the terminating zero byte; no entries, two zero bytes.
template <uint32_t N>
void BlockOf(const EntryList& entries, Bytes<N>& out) {
    out.Clear();
    out.Add(entries.Text.Data, entries.Text.Size);
    out.Add('\0');
    if (entries.Count == 0) out.Add('\0');
}

void CopyChanges(const ChangeList& from, ChangeList& to) {
    to.Clear();
    to.Text.Add(from.Text.Data, from.Text.Size);
}

// Lays out the two processes: the top-level block as the session (or the
// process) gives it, the program's own block from OwnBytes.
void Lay(uint16_t ownParagraphs) {
    EntryList& top = Session.StartBlock;
    uint16_t topParagraphs;
    if (Session.Existed) {
        ApplyChanges(Process, Session.Loaded.Changes, Session.Loaded.Capacity, top);
    } else {
        top.Clear();
        top.Text.Add(Process.Text.Data, Process.Text.Size);
        top.Count = Process.Count;
    }
    BlockOf(top, TopBytes);
    if (Session.Existed) {
        topParagraphs = static_cast<uint16_t>(Session.Loaded.Capacity / 16);
        Version = DosVersion{Session.Loaded.DosMajor, Session.Loaded.DosMinor};
    } else {
        topParagraphs = RoomyParagraphs(TopBytes.Size);
        Version = DefaultVersion;
        Session.Loaded.Reset();
    }
    std::memset(Memory, 0, sizeof Memory);
    DosLayout layout(Memory);
    Procs = BuildTwoProcesses(layout, BlockBytes{TopBytes.Data, TopBytes.Size}, topParagraphs,
                              BlockBytes{OwnBytes.Data, OwnBytes.Size}, ownParagraphs);
}

void Build() {
    Session.Stage = Phase::Building;
    // First: a relative name becomes absolute in the process environment,
    // which the program's own block then copies.
    bool named = HostSessionPath(Session.Named);
    ProcessEntries(Process);
    // Said once: a read of such a variable is not silently empty.
    if (Dropped) {
        SayStart();
        Said.Add("the process environment passes the 32 KiB DOS block; the variables that do not fit it read as "
                 "unset, and a ! child still gets them");
        SayEnd();
    }
    Session.OwnStart = Process;
    if (named) Session.Existed = ReadSession();
    // The program's own block: its entries, then the word 1 and its path.
    BlockOf(Process, OwnBytes);
    OwnBytes.Add("\x01\x00", 2);
    char path[ProgramPathBytes];
    OwnBytes.Add(path, HostProgramPath(path, sizeof path));
    OwnBytes.Add('\0');
    Lay(RoomyParagraphs(OwnBytes.Size));
    if (Session.Stage == Phase::Building) Session.Stage = Phase::NoSession;
}

void EnsureBuilt() {
    if (Session.Stage == Phase::Unbuilt) Build();
}

// A session read anew (after a child ran, which may have changed it): the
// top-level block from the file, the program's own block as it stood.
void Relay() {
    uint32_t ownCapacity = CapacityOf(Procs.OwnEnv);
    OwnBytes.Clear();
    OwnBytes.Add(reinterpret_cast<const char*>(Memory) + DosLayout::Linear(Procs.OwnEnv, 0), ownCapacity);
    ProcessEntries(Process);
    Lay(static_cast<uint16_t>(ownCapacity / 16));
}

// The session as the run leaves it: the changes of this run added to the
// earlier ones.
void CurrentSession(SessionState& st) {
    st.DosMajor = Version.Major;
    st.DosMinor = Version.Minor;
    st.Capacity = static_cast<uint16_t>(CapacityOf(Procs.TopEnv));
    CopyChanges(Session.Loaded.Changes, st.Changes);
    ReadEntries(Procs.TopEnv, st.Capacity, Entries);
    RecordChanges(Session.StartBlock, Entries, st.Changes);
}

}  // namespace

uint8_t MemReadByte(uint16_t segment, uint16_t offset) {
    EnsureBuilt();
    return Memory[DosLayout::Linear(segment, offset)];
}

void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
    EnsureBuilt();
    Memory[DosLayout::Linear(segment, offset)] = value;
}

uint8_t* EmulatedDosMemory() {
    EnsureBuilt();
    return Memory;
}

uint16_t OwnPsp() {
    EnsureBuilt();
    return Procs.OwnPsp;
}

DosVersion GetDosVersion() {
    EnsureBuilt();
    return Version;
}

void HostOwnChanges(ChangeList& out) {
    EnsureBuilt();
    ReadEntries(Procs.OwnEnv, CapacityOf(Procs.OwnEnv), Entries);
    out.Clear();
    RecordChanges(Session.OwnStart, Entries, out);
}

namespace {

// Saves the session when the run changed it (or it is new) and lets go of
// the lock; false, with the reason, when the save failed.
bool SaveAndRelease(LongText& why) {
    CurrentSession(Now);
    bool saved = true;
    if (!Session.Existed || !(Now == Session.Loaded)) {
        if (!FormatSession(Now, FileText)) {
            why.Add("the session would pass the largest session file");
            saved = false;
        } else {
            // No break may end the process half-way through the save.
            HostHoldBreaks(true);
            saved = SaveSessionFile(FileText.Data, FileText.Size, why);
            HostHoldBreaks(false);
        }
    }
    CloseSessionFile();
    return saved;
}

[[noreturn]] void SaveFailed(const LongText& why) {
    SayNamed("cannot save the session file ", ": ");
    Said.Add(why.Data, why.Size);
    SayEnd();
    // Standard output is already written out; only the exit code is left.
    HostExitNow(ExitCode::SessionFile);
}

}  // namespace

namespace {

// Without a session file the top-level block ends with the run, so a batch
// file that reads what V or E wrote there gets nothing: the run says so,
// naming the variables, and the two ways that work. The exit code stays.
void SayNotKept() {
    ReadEntries(Procs.TopEnv, CapacityOf(Procs.TopEnv), Entries);
    Now.Changes.Clear();
    RecordChanges(Session.StartBlock, Entries, Now.Changes);
    if (Now.Changes.Text.Size == 0) return;
    SayStart();
    Said.Add("no session keeps ");
    const char* at = Now.Changes.Text.Data;
    const char* end = at + Now.Changes.Text.Size;
    const char* record;
    uint32_t n;
    for (bool first = true; NextText(at, end, record, n); first = false) {
        if (!first) Said.Add(", ");
        Said.Add(record + 1, EntryNameSize(record + 1, n - 1));
    }
    Said.Add(" (TEMPORAX_DOSMEM names no file); take the text with for /f, or write a SET file and CALL it");
    SayEnd();
}

}  // namespace

void HostBeforeExit() {
    if (Session.Stage == Phase::NoSession) {
        Session.Stage = Phase::Closed;
        SayNotKept();
        return;
    }
    if (Session.Stage != Phase::Held) return;
    Session.Stage = Phase::Closed;
    LongText why;
    if (!SaveAndRelease(why)) SaveFailed(why);
}

// A child may be this program again, on the same session, as on DOS: the
// session is saved and let go while it runs, and read anew after it.
void HostLendSession() {
    if (Session.Stage != Phase::Held) return;
    Session.Stage = Phase::Closed;
    LongText why;
    if (!SaveAndRelease(why)) SaveFailed(why);
    Session.Stage = Phase::Lent;
}

void HostTakeSessionBack() {
    if (Session.Stage != Phase::Lent) return;
    Session.Existed = ReadSession();
    Relay();
}
