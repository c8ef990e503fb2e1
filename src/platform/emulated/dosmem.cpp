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
// when the run first reaches an environment.
#include "platform/emulated/dosmem.h"

#include <cstring>
#include <string>

#include "platform/dos_services.h"
#include "platform/emulated/dos_layout.h"
#include "platform/emulated/os.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/emulated/session_file.h"


namespace {

// Room for variables that a run adds to a block copied from the process.
constexpr uint32_t SpareBytes = 1024;
constexpr DosVersion DefaultVersion{5, 0};

uint8_t Memory[DosMemoryBytes];
bool Built = false;
TwoProcesses Procs{};
DosVersion Version = DefaultVersion;

// The session file, when TEMPORAX_DOSMEM names one.
bool HaveSession = false;
// Set once the file is read and locked: only then is it saved at the end.
bool SessionLoaded = false;
SessionFile Session;
bool SessionExisted = false;
SessionState Loaded;
// What this run's changes are taken against, and the changes the session
// held before it: the top-level block at the start and the file's changes,
// or, for a format 1 file, the process environment and none.
std::vector<std::string> StartBlock;
std::vector<SessionChange> EarlierChanges;

void SessionMessage(const std::string& text) {
    TextView end = LineEnd();
    std::string line = " TEMPORAX: " + text + std::string(end.data, end.size);
    HostConWrite(line.data(), line.size());
}

[[noreturn]] void RefuseSession(const std::string& text) {
    SessionMessage(text);
    Halt(ExitCode::SessionFile);
}

// The process environment's entries, as many as a block of the largest size
// holds with its room to spare.
std::vector<std::string> ProcessEntries() {
    std::vector<std::string> out;
    uint32_t used = 1;
    for (std::string& e : HostProcessEntries()) {
        size_t n = e.size();
        if (n == 0) continue;
        if (used + n + 1 + SpareBytes > MaxSessionCapacity) continue;
        out.push_back(std::move(e));
        used += static_cast<uint32_t>(n) + 1;
    }
    return out;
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
    std::string text, why;
    switch (OpenSessionFile(Session, text, why, BreakWhileWaiting)) {
    case SessionOpen::Ready: break;
    case SessionOpen::NotSession:
        RefuseSession("the session file " + Session.Path + " is not a session file; it is left as it is");
    case SessionOpen::ReadOnly:
        RefuseSession("the session file " + Session.Path + " is read-only; it is left as it is");
    case SessionOpen::Busy:
        RefuseSession("the session file " + Session.Path + " is in use by another run; it is left as it is");
    case SessionOpen::Failed: RefuseSession("cannot read the session file " + Session.Path + ": " + why);
    }
    SessionLoaded = true;
    if (text.empty()) return false;
    std::string error;
    if (!ParseSession(text, Loaded, error)) {
        SessionLoaded = false;
        CloseSessionFile(Session);
        RefuseSession("the session file " + Session.Path + " is damaged (" + error + "); it is left as it is");
    }
    return true;
}

// The program's path, as DOS appends it to the program's own block.
std::string ProgramPath() {
    std::string path = HostProgramPath();
    if (path.size() > 127) path.resize(127);
    return path;
}

// Lays out the two processes: the top-level block as the session (or the
// process) gives it, the program's own block from `ownBytes`.
void Lay(const std::vector<std::string>& process, const std::string& ownBytes, uint16_t ownParagraphs) {
    std::vector<std::string> top;
    uint16_t topParagraphs;
    if (SessionExisted && Loaded.Whole) {
        top = Loaded.Entries;
        StartBlock = process;
        EarlierChanges.clear();
    } else if (SessionExisted) {
        top = ApplyChanges(process, Loaded.Changes, Loaded.Capacity);
        StartBlock = top;
        EarlierChanges = Loaded.Changes;
    } else {
        top = process;
        StartBlock = top;
        EarlierChanges.clear();
    }
    std::string topBytes = DosLayout::EnvBytes(top);
    if (SessionExisted) {
        topParagraphs = static_cast<uint16_t>(Loaded.Capacity / 16);
        Version = DosVersion{Loaded.DosMajor, Loaded.DosMinor};
    } else {
        topParagraphs = RoomyParagraphs(static_cast<uint32_t>(topBytes.size()));
        Version = DefaultVersion;
        // A session that starts now is saved even if the run changes nothing.
        Loaded = SessionState{};
    }
    std::memset(Memory, 0, sizeof Memory);
    DosLayout layout(Memory);
    Procs = BuildTwoProcesses(layout, topBytes, topParagraphs, ownBytes, ownParagraphs);
}

void Build() {
    Built = true;
    std::vector<std::string> process = ProcessEntries();
    std::string path = HostSessionPath();
    if (!path.empty()) {
        HaveSession = true;
        Session.Path = path;
        SessionExisted = ReadSession();
    }
    // The program's own block: its entries, then the word 1 and its path.
    std::string ownBytes = DosLayout::EnvBytes(process);
    ownBytes += std::string("\x01\x00", 2) + ProgramPath() + '\0';
    Lay(process, ownBytes, RoomyParagraphs(static_cast<uint32_t>(ownBytes.size())));
}

void EnsureBuilt() {
    if (!Built) Build();
}

uint32_t CapacityOf(uint16_t block) { return static_cast<uint32_t>(DosLayout(Memory).Paragraphs(block)) * 16; }

// A session read anew (after a child ran, which may have changed it): the
// top-level block from the file, the program's own block as it stood.
void Relay() {
    uint32_t ownCapacity = CapacityOf(Procs.OwnEnv);
    std::string ownBytes(reinterpret_cast<const char*>(Memory) + DosLayout::Linear(Procs.OwnEnv, 0), ownCapacity);
    Lay(ProcessEntries(), ownBytes, static_cast<uint16_t>(ownCapacity / 16));
}

// The session as the run leaves it: the changes of this run added to the
// earlier ones.
SessionState CurrentSession() {
    DosLayout layout(Memory);
    SessionState st;
    st.DosMajor = Version.Major;
    st.DosMinor = Version.Minor;
    st.Capacity = static_cast<uint16_t>(CapacityOf(Procs.TopEnv));
    st.Changes = EarlierChanges;
    RecordChanges(StartBlock, layout.Entries(Procs.TopEnv, st.Capacity), st.Changes);
    return st;
}

// True when the run changed nothing the file holds: it is then kept as it
// is, remarks and format included.
bool Unchanged(const SessionState& now) {
    if (!SessionExisted) return false;
    if (Loaded.Whole) {
        DosLayout layout(Memory);
        return layout.Entries(Procs.TopEnv, now.Capacity) == Loaded.Entries && now.Capacity == Loaded.Capacity;
    }
    return now.Changes == Loaded.Changes && now.Capacity == Loaded.Capacity && now.DosMajor == Loaded.DosMajor &&
           now.DosMinor == Loaded.DosMinor;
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

void OwnEnvVar(TextView name, Text<255>& value) {
    EnsureBuilt();
    value.Clear();
    std::string key;
    for (uint8_t k = 0; k < name.size && k < 31; ++k) key += UpperAscii(name[k]);
    key += '=';
    // The first entry of that name, as DOS's own lookup finds it.
    for (const std::string& e : DosLayout(Memory).Entries(Procs.OwnEnv, CapacityOf(Procs.OwnEnv))) {
        if (e.compare(0, key.size(), key) != 0) continue;
        std::string_view v(e);
        v.remove_prefix(key.size());
        value.Append(TextView(v.data(), static_cast<uint8_t>(v.size() > 255 ? 255 : v.size())));
        return;
    }
}

std::vector<std::string> HostOwnEnvironment() {
    EnsureBuilt();
    return DosLayout(Memory).Entries(Procs.OwnEnv, CapacityOf(Procs.OwnEnv));
}

void HostTopChanges(void (*each)(const char* text, uint16_t size, bool set, void* context), void* context) {
    EnsureBuilt();
    for (const SessionChange& c : CurrentSession().Changes)
        each(c.Text.data(), static_cast<uint16_t>(c.Text.size()), c.Set, context);
}

namespace {

// Saves the session when the run changed it (or it is new) and lets go of
// the lock; false, with the reason, when the save failed.
bool SaveAndRelease(std::string& why) {
    SessionLoaded = false;
    SessionState now = CurrentSession();
    bool saved = true;
    if (!Unchanged(now)) {
        // No break may end the process half-way through the save.
        HostHoldBreaks(true);
        saved = SaveSessionFile(Session, FormatSession(now), why);
        HostHoldBreaks(false);
    }
    CloseSessionFile(Session);
    return saved;
}

[[noreturn]] void SaveFailed(const std::string& why) {
    SessionMessage("cannot save the session file " + Session.Path + ": " + why);
    // Standard output is already written out; only the exit code is left.
    HostExitNow(ExitCode::SessionFile);
}

// Set while a child runs with the session let go.
bool SessionLent = false;

}  // namespace

void HostBeforeExit() {
    if (!Built || !HaveSession || !SessionLoaded) return;
    std::string why;
    if (!SaveAndRelease(why)) SaveFailed(why);
}

// A child may be this program again, on the same session, as on DOS: the
// session is saved and let go while it runs, and read anew after it.
void HostLendSession() {
    if (!Built || !HaveSession || !SessionLoaded) return;
    std::string why;
    if (!SaveAndRelease(why)) SaveFailed(why);
    SessionLent = true;
}

void HostTakeSessionBack() {
    if (!SessionLent) return;
    SessionLent = false;
    SessionExisted = ReadSession();
    Relay();
}
