// The emulated DOS memory through the run: built at its first use, with its
// session file read and held; lent to a ! child and taken back; saved at the
// end, whichever way the run ends.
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
// Every list lives in a fixed buffer sized by the 32 KiB block or the session
// file's own limit.
#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/machine.h"

namespace {

// Room for variables that a run adds to a block copied from the process.
constexpr uint32_t SpareBytes = 1024;
constexpr DosVersion DefaultVersion{5, 0};
// DOS appends at most a path of 127 bytes to the program's own block.
constexpr uint32_t ProgramPathBytes = 127;

// Where the memory and its session file stand in the run.
enum class Phase : uint8_t {
    Unbuilt,    // nothing read yet: the memory is built at first use
    Building,   // being built: the session file is being opened and read
    NoSession,  // built; no session file, so the changes end with the run
    Held,       // the file read and locked: saved at the end, or before a child
    Lent,       // saved and let go while a child runs; read again after it
    Closed,     // saved at the end, or refused: nothing more is done with it
};

// Apart from the session's buffers, among the small variables: every run
// asks it, a run without a session then touches none of those.
Phase Stage = Phase::Unbuilt;

struct HostSession {
    // The file held a session (it was not empty): its changes, capacity and
    // version apply. Else the session starts now and is saved even if the
    // run changes nothing.
    bool Existed = false;
    SessionState Loaded;  // as read, or the new session's start
    // What this run's changes are taken against: the top-level block at the
    // start (the process environment with the file's changes).
    EntryList StartBlock;
    // What the program's own block started as: the level-0 writes and
    // removals that a child inherits are taken against it.
    EntryList OwnStart;
    const char* Named = "";  // as TEMPORAX_DOSMEM names it, for messages
};
HostSession Session;

// The session's working room: the lists of Session and the file's text one
// after the other, each lent the rest of the room to fill and then keeping
// only what it filled, so that the few kilobytes of a run's lists share a
// page or two, where a buffer each took a page each. The program's own start
// comes first and stays; the rest is lent anew when the session is read
// anew. The room holds every list at its largest: the own and the top-level
// block, the file read, its changes and the file a save writes; the name
// table of a layout of few changes comes first.
struct WorkRoom {
    FewChangesTable Few;
    char Lists[2 * MaxSessionCapacity + 3 * MaxSessionFileBytes + 4 * 8];
};
alignas(4096) WorkRoom Work;
uint32_t WorkUsed = 0;
uint32_t WorkAfterOwn = 0;  // where the own start's room ends

void LendWork(Room& room, uint32_t most) {
    uint32_t rest = static_cast<uint32_t>(sizeof Work.Lists) - WorkUsed;
    room.Lend(Work.Lists + WorkUsed, most < rest ? most : rest);
}
void KeepWork(const Room& room) {
    uint32_t end = static_cast<uint32_t>(room.Data - Work.Lists) + room.Size;
    WorkUsed = (end + 7) & ~7u;
}

// The file's text as read, then (at a save) as written.
Room FileText;

// The working lists, each used by one step at a time, in room that lasts
// through the run (LendLastingRoom), touched only on the paths that use them.
EntryList Process;  // the process environment, as a layout anew takes it
EntryList Entries;  // a block as it stands, where it cannot be seen in place
// The program's own block kept across a layout anew, which only a run that
// started a child makes.
alignas(4096) Bytes<0x10000> KeptOwn;
SessionState Now;

// The program's path, which DOS appends to its own block after the word 1.
char ProgramPath[ProgramPathBytes];
uint32_t ProgramPathSize = 0;

// The process variables that the block has no room for: how many, and the
// first one's name, which the console names.
DroppedVariables Dropped;

// The process environment's entries, as many as a block of the largest size
// holds with its room to spare.
void TakeEntry(const char* entry, size_t size, void* context) {
    auto& list = *static_cast<EntryList*>(context);
    if (size == 0) return;
    if (size + 1 + list.BlockBytes() + SpareBytes > MaxSessionCapacity) {
        if (Dropped.Count++ == 0) {
            uint32_t name = EntryNameSize(entry, static_cast<uint32_t>(size));
            Dropped.First.Add(entry, name < 255 ? name : 255);
        }
        return;
    }
    // A zero byte cannot stand in an entry: what follows it is not the entry's.
    const void* zero = std::memchr(entry, '\0', size);
    list.Add(entry, zero == nullptr ? size : static_cast<size_t>(static_cast<const char*>(zero) - entry));
}
void ProcessEntries(EntryList& out) {
    out.Clear();
    // Counted anew each time, so that a session laid anew after a child does
    // not count the same variables twice.
    Dropped.Count = 0;
    Dropped.First.Clear();
    HostProcessEntries(TakeEntry, &out);
}

uint16_t RoomyParagraphs(uint32_t bytes) {
    uint32_t capacity = bytes + SpareBytes;
    if (capacity > MaxSessionCapacity) capacity = MaxSessionCapacity;
    return ParagraphsFor(capacity);
}

void BreakWhileWaiting() { HostCheckBreak(); }

// The system's reason when the session file cannot be opened or saved:
// static, since a local one would be zeroed, 8 KiB of stack, on every run
// that opens a session, to be used only on a failure. Never cleared, so
// that a run that opens and saves its session touches none of it: the
// open and the save write it only when they fail, and each failure ends
// the run with the reason (SayRefused, SaySaveFailed).
alignas(4096) LongText Why;

// Reads the session file into Loaded, holding its lock from here to the end
// of the run; false for a new session (no file yet, or an empty one).
bool ReadSession() {
    uint32_t size = 0;
    WorkUsed = WorkAfterOwn;
    LendWork(FileText, MaxSessionFileBytes);
    SessionOpen result = OpenSessionFile(FileText.Data, FileText.Capacity, size, Why, BreakWhileWaiting);
    if (result != SessionOpen::Ready) {
        Stage = Phase::Closed;
        SayRefused(result, Session.Named, Why);
    }
    Stage = Phase::Held;
    if (size == 0) return false;
    FileText.Size = size;
    KeepWork(FileText);
    LendWork(Session.Loaded.Changes.Text, MaxSessionFileBytes);
    SessionError error;
    if (!ParseSession(FileText.Data, size, Session.Loaded, error)) {
        Stage = Phase::Closed;
        CloseSessionFile();
        SayDamaged(Session.Named, error);
    }
    KeepWork(Session.Loaded.Changes.Text);
    return true;
}

// The bytes that a block holding these entries takes: each entry with its
// zero byte, then the terminating zero byte; no entries, two zero bytes.
uint32_t BlockSize(const EntryList& entries) { return entries.Text.Size + (entries.Count == 0 ? 2 : 1); }

// Writes the entries as a block at offset 0 of `segment`, where the layout
// has room for them; the bytes written.
uint16_t WriteBlock(DosLayout& layout, uint16_t segment, const EntryList& entries) {
    layout.WriteBytes(segment, entries.Text.Data, entries.Text.Size);
    uint16_t end = static_cast<uint16_t>(entries.Text.Size);
    layout.SetByte(segment, end++, 0);
    if (entries.Count == 0) layout.SetByte(segment, end++, 0);
    return end;
}

// The program's own block as DOS starts it: its entries, then the word 1 and
// the program's path.
uint32_t OwnBlockSize() { return BlockSize(Session.OwnStart) + 2 + ProgramPathSize + 1; }
void WriteOwnBlock(DosLayout& layout, uint16_t segment) {
    uint16_t at = WriteBlock(layout, segment, Session.OwnStart);
    layout.SetWord(segment, at, 1);
    at = static_cast<uint16_t>(at + 2);
    for (uint32_t k = 0; k < ProgramPathSize; ++k)
        layout.SetByte(segment, static_cast<uint16_t>(at + k), static_cast<uint8_t>(ProgramPath[k]));
    layout.SetByte(segment, static_cast<uint16_t>(at + ProgramPathSize), 0);
}
// The block as the run left it, across a layout anew.
void WriteKeptOwn(DosLayout& layout, uint16_t segment) { layout.WriteBytes(segment, KeptOwn.Data, KeptOwn.Size); }

// Whether the machine's memory holds a layout already.
bool Laid = false;

// The host's first arena header starts a page: the interpreter's PSP, the
// header of its environment block and that block's start share it, and
// after a block of a few kilobytes (no session), or of a session's 32 KiB,
// the program's own headers, block and PSP share one more.
constexpr uint16_t HostFirstMcb = 0x0100;
static_assert(HostFirstMcb * 16 % 4096 == 0 && HostFirstMcb >= DosLayout::DefaultFirstMcb);

// Lays out the two processes: the top-level block as the session (or the
// process environment, `process`) gives it, the program's own block as
// `writeOwn` writes it.
void Lay(uint16_t ownParagraphs, const EntryList& process, void (*writeOwn)(DosLayout&, uint16_t)) {
    EntryList& top = Session.StartBlock;
    LendWork(top.Text, MaxSessionCapacity);
    uint16_t topParagraphs;
    if (Session.Existed) {
        ApplyChanges(process, Session.Loaded.Changes, Session.Loaded.Capacity, top, &Work.Few);
        topParagraphs = static_cast<uint16_t>(Session.Loaded.Capacity / 16);
        MachineVersion = DosVersion{Session.Loaded.DosMajor, Session.Loaded.DosMinor};
    } else {
        top = process;
        topParagraphs = RoomyParagraphs(BlockSize(top));
        MachineVersion = DefaultVersion;
        Session.Loaded.Reset();
    }
    KeepWork(top.Text);
    // The memory is static, so zero until the first layout: only a layout
    // anew (Relay) clears what an earlier one wrote. A run then touches only
    // the pages of the blocks it lays out and uses.
    if (Laid) std::memset(MachineMemory, 0, sizeof MachineMemory);
    Laid = true;
    DosLayout layout(MachineMemory, HostFirstMcb);
    MachineProcs = BuildTwoProcesses(layout, topParagraphs, ownParagraphs);
    WriteBlock(layout, MachineProcs.TopEnv, top);
    writeOwn(layout, MachineProcs.OwnEnv);
}

void Build() {
    Stage = Phase::Building;
    // First: a relative name becomes absolute in the process environment,
    // which the program's own block then copies.
    bool named = HostSessionPath(Session.Named);
    // Read straight into what the own block starts as, which is the process
    // environment at the start: no copy of it, and no page of Process, which
    // only a layout anew uses.
    LendWork(Session.OwnStart.Text, MaxSessionCapacity);
    ProcessEntries(Session.OwnStart);
    KeepWork(Session.OwnStart.Text);
    WorkAfterOwn = WorkUsed;
    if (Dropped.Count > 0) SayVariablesDropped(Dropped);
    if (named) Session.Existed = ReadSession();
    ProgramPathSize = static_cast<uint32_t>(HostProgramPath(ProgramPath, sizeof ProgramPath));
    Lay(RoomyParagraphs(OwnBlockSize()), Session.OwnStart, WriteOwnBlock);
    if (Stage == Phase::Building) Stage = Phase::NoSession;
}

// A session read anew (after a child ran, which may have changed it): the
// top-level block from the file, the program's own block as it stood.
void Relay() {
    uint32_t ownCapacity = CapacityOf(MachineProcs.OwnEnv);
    KeptOwn.Clear();
    KeptOwn.Add(reinterpret_cast<const char*>(MachineMemory) + DosLayout::Linear(MachineProcs.OwnEnv, 0), ownCapacity);
    ProcessEntries(Process);
    Lay(static_cast<uint16_t>(ownCapacity / 16), Process, WriteKeptOwn);
}

// A block's entries as they stand: where they lie when they can be seen
// there, else gathered into Entries.
EntryView BlockNow(uint16_t segment) {
    EntryView view;
    uint32_t capacity = CapacityOf(segment);
    if (EntriesInPlace(segment, capacity, view)) return view;
    ReadEntries(segment, capacity, Entries);
    return ViewOf(Entries);
}

// The session as the run leaves it: the changes of this run added to the
// earlier ones.
void CurrentSession(SessionState& st, const EntryView& top) {
    st.DosMajor = MachineVersion.Major;
    st.DosMinor = MachineVersion.Minor;
    st.Capacity = static_cast<uint16_t>(CapacityOf(MachineProcs.TopEnv));
    st.Changes.Clear();
    st.Changes.Ensure();
    st.Changes.Text.Add(Session.Loaded.Changes.Text.Data, Session.Loaded.Changes.Text.Size);
    RecordChanges(ViewOf(Session.StartBlock), top, st.Changes);
}

// Whether the session read stands as it was: the block as it started, the
// same version and capacity. Most runs leave it so, and then build no new
// session to find that out.
bool Unchanged(const EntryView& top) {
    const SessionState& was = Session.Loaded;
    return Session.Existed && MachineVersion.Major == was.DosMajor && MachineVersion.Minor == was.DosMinor &&
           CapacityOf(MachineProcs.TopEnv) == was.Capacity && top == ViewOf(Session.StartBlock);
}

// Saves the session when the run changed it (or it is new) and lets go of
// the lock; the run ends, said, when the save fails.
void SaveAndRelease() {
    EntryView top = BlockNow(MachineProcs.TopEnv);
    bool saved = true;
    if (!Unchanged(top)) {
        CurrentSession(Now, top);
        if (!Session.Existed || !(Now == Session.Loaded)) {
            LendWork(FileText, MaxSessionFileBytes);
            if (!FormatSession(Now, FileText)) {
                Why.Add("the session would pass the largest session file");
                saved = false;
            } else {
                // No break may end the process half-way through the save.
                HostHoldBreaks(true);
                saved = SaveSessionFile(FileText.Data, FileText.Size, Why);
                HostHoldBreaks(false);
            }
        }
    }
    CloseSessionFile();
    if (!saved) SaySaveFailed(Session.Named, Why);
}

}  // namespace

void EnsureBuilt() {
    if (Stage == Phase::Unbuilt) Build();
}

void HostOwnChanges(ChangeList& out) {
    EnsureBuilt();
    out.Clear();
    RecordChanges(ViewOf(Session.OwnStart), BlockNow(MachineProcs.OwnEnv), out);
}

void HostBeforeExit() {
    if (Stage == Phase::NoSession) {
        Stage = Phase::Closed;
        Now.Changes.Clear();
        RecordChanges(ViewOf(Session.StartBlock), BlockNow(MachineProcs.TopEnv), Now.Changes);
        SayNotKept(Now.Changes);
        return;
    }
    if (Stage != Phase::Held) return;
    Stage = Phase::Closed;
    SaveAndRelease();
}

// A child may be this program again, on the same session, as on DOS: the
// session is saved and let go while it runs, and read anew after it.
void HostLendSession() {
    if (Stage != Phase::Held) return;
    Stage = Phase::Closed;
    SaveAndRelease();
    Stage = Phase::Lent;
}

void HostTakeSessionBack() {
    if (Stage != Phase::Lent) return;
    Session.Existed = ReadSession();
    Relay();
}
