// The emulated DOS memory of the host and of Windows (its operating system
// side is in dosmem_os.h): a 1 MiB byte array holding a real arena
// of memory control blocks with two processes, laid out as DOS lays them out
// (see dos_layout.h), so that FindEnvBlock and EnvAccess run on it unchanged.
//
// - Level 0, the program's own PSP, has a block that starts as a copy of the
//   process environment, followed by the word 1 and the program's path as DOS
//   appends them.
// - Its parent, the top-level interpreter, names itself as parent. Its block
//   is a copy of the process environment too, and its changes end with the
//   run; unless TEMPORAX_DOSMEM names a session file, which then gives that
//   block (contents and capacity) and the DOS version, and takes them back
//   when the run ends, whichever way it ends.
//
// The memory is built on first use: the session file is read, or refused,
// when the run first reaches an environment.
#include "platform/host/dosmem.h"

#include <string>

#include "platform/dos_services.h"
#include "platform/host/dos_layout.h"
#include "platform/host/dosmem_os.h"
#include "platform/host/host.h"
#include "platform/host/session_file.h"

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
bool SessionRefused = false;
std::string SessionPath;
bool SessionExisted = false;
SessionState Loaded;

// Written straight to the console: a path may be longer than a console text
// of the core holds.
void SessionMessage(const std::string& text) {
    TextView end = LineEnd();
    HostConsoleBytes(" TEMPORAX: " + text + std::string(end.data, end.size));
}

[[noreturn]] void RefuseSession(const std::string& text) {
    SessionRefused = true;
    SessionMessage(text);
    Halt(SessionFileExitCode);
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

// Reads the session file into Loaded; false when it does not exist yet.
bool ReadSession() {
    std::string text, why;
    switch (HostReadSessionFile(SessionPath, text, why)) {
    case SessionReadResult::Missing: return false;
    case SessionReadResult::Failed: RefuseSession(why);
    case SessionReadResult::Read: break;
    }
    std::string error;
    if (!ParseSession(text, Loaded, error))
        RefuseSession("the session file " + SessionPath + " is damaged (" + error + "); it is left as it is");
    return true;
}

void Build() {
    Built = true;
    std::vector<std::string> process = ProcessEntries();
    std::string topBytes;
    uint16_t topParagraphs;
    std::string path = HostSessionPath();
    if (!path.empty()) {
        HaveSession = true;
        SessionPath = path;
        SessionExisted = ReadSession();
    }
    if (SessionExisted) {
        topBytes = DosLayout::EnvBytes(Loaded.Entries);
        topParagraphs = static_cast<uint16_t>(Loaded.Capacity / 16);
        Version = DosVersion{Loaded.DosMajor, Loaded.DosMinor};
    } else {
        topBytes = DosLayout::EnvBytes(process);
        topParagraphs = RoomyParagraphs(static_cast<uint32_t>(topBytes.size()));
        Version = DefaultVersion;
    }
    // A session that starts now is saved even if the run changes nothing.
    if (!SessionExisted) Loaded = SessionState{};

    // The program's own block: its entries, then the word 1 and its path.
    std::string ownBytes = DosLayout::EnvBytes(process);
    std::string programPath = HostProgramPath();
    if (programPath.size() > 127) programPath.resize(127);
    ownBytes += std::string("\x01\x00", 2) + programPath + '\0';

    DosLayout layout(Memory);
    Procs = BuildTwoProcesses(layout, topBytes, topParagraphs, ownBytes,
                              RoomyParagraphs(static_cast<uint32_t>(ownBytes.size())));
}

void EnsureBuilt() {
    if (!Built) Build();
}

uint32_t CapacityOf(uint16_t block) { return static_cast<uint32_t>(DosLayout(Memory).Paragraphs(block)) * 16; }

SessionState CurrentSession() {
    DosLayout layout(Memory);
    SessionState st;
    st.DosMajor = Version.Major;
    st.DosMinor = Version.Minor;
    st.Capacity = static_cast<uint16_t>(CapacityOf(Procs.TopEnv));
    st.Entries = layout.Entries(Procs.TopEnv, st.Capacity);
    return st;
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

void HostBeforeExit() {
    if (!Built || !HaveSession || SessionRefused) return;
    SessionState now = CurrentSession();
    // An unchanged session keeps its file as it is, remarks included.
    if (SessionExisted && now == Loaded) return;
    std::string why;
    if (!HostWriteSessionFile(SessionPath, FormatSession(now), SessionExisted, why)) {
        SessionMessage("cannot save the session file " + SessionPath + ": " + why);
        // Standard output is already written out; only the exit code is left.
        HostExitNow(SessionFileExitCode);
    }
}
