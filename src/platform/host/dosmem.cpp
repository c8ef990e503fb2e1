// The emulated DOS memory of the host: a 1 MiB byte array holding a real arena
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

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/host/dos_layout.h"
#include "platform/host/host.h"
#include "platform/host/session_file.h"

extern char** environ;

namespace {

// Room for variables that a run adds to a block copied from the process.
constexpr uint32_t SpareBytes = 1024;
constexpr DosVersion DefaultVersion{5, 0};
// A session file is a few dozen KiB at most; anything far larger is no session.
constexpr off_t MaxSessionFileBytes = 1 << 20;

uint8_t Memory[DosMemoryBytes];
bool Built = false;
TwoProcesses Procs{};
DosVersion Version = DefaultVersion;

// The session file, when TEMPORAX_DOSMEM names one.
bool HaveSession = false;
bool SessionRefused = false;
std::string SessionPath;
bool SessionExisted = false;
mode_t SessionMode = 0;  // the permissions of the file as it was found
SessionState Loaded;

// Written straight to the console: a path may be longer than a console text
// of the core holds.
void SessionMessage(const std::string& text) {
    std::string line = " TEMPORAX: " + text + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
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
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        size_t n = std::strlen(*e);
        if (n == 0) continue;
        if (used + n + 1 + SpareBytes > MaxSessionCapacity) continue;
        out.emplace_back(*e, n);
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
    int fd;
    do {
        fd = open(SessionPath.c_str(), O_RDONLY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        RefuseSession("cannot read the session file " + SessionPath + ": " + std::strerror(errno));
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxSessionFileBytes) {
        close(fd);
        RefuseSession("the session file " + SessionPath + " is not a session file; it is left as it is");
    }
    SessionMode = st.st_mode & 07777;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            RefuseSession("cannot read the session file " + SessionPath + ": " + std::strerror(err));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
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
    const char* path = std::getenv("TEMPORAX_DOSMEM");
    if (path != nullptr && *path != '\0') {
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
    std::string programPath = HostArgv != nullptr && HostArgv[0] != nullptr ? HostArgv[0] : "TEMPORAX.COM";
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

// Write a temporary file beside the session file, then rename it over the
// session file: a reader sees the old file or the new one, never a part.
bool WriteAtomically(const std::string& text, std::string& why) {
    std::string temp = SessionPath + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // The saved file keeps the permissions the person gave it.
    bool ok = !SessionExisted || fchmod(fd, SessionMode) == 0;
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) why = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && rename(temp.c_str(), SessionPath.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) unlink(temp.c_str());
    return ok;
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
    if (!WriteAtomically(FormatSession(now), why)) {
        SessionMessage("cannot save the session file " + SessionPath + ": " + why);
        // Standard output is already written out; only the exit code is left.
        _exit(SessionFileExitCode);
    }
}
