// Running a command line on the host. The DOS tail " /C line" becomes
// argv = {interpreter, "-c", line}; the interpreter is the COMSPEC that the
// program's own environment names, else /bin/sh. The child's environment is
// the program's own block as it stands, read from the emulated memory as DOS
// copies it for a child. Its exit status is not examined, as on DOS; a
// failure to start it is the DOS error number nearest to errno.
//
// The nesting of runs is counted in the children's environment: a variable
// that runs itself would otherwise start processes without end. On DOS each
// level takes memory until DOS refuses the next with "not enough memory"; the
// host refuses the same way once NestingLimit runs are nested.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/dos_services.h"
#include "platform/dos_structures.h"
#include "platform/posix/posix.h"

namespace {

constexpr char NestingName[] = "TEMPORAX_NESTING=";
constexpr size_t NestingNameSize = sizeof NestingName - 1;
// The runs of this program nested through ! at most, the outermost included.
constexpr unsigned NestingLimit = 16;
constexpr uint16_t NotEnoughMemory = 8;

uint16_t StartError(int err) {
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case ENOMEM:
    case EAGAIN: return NotEnoughMemory;
    case E2BIG: return 10;
    case ENOEXEC: return 11;
    default: return 5;
    }
}

// How many runs enclose this one: 0 for a run that no run of this program
// started (the variable absent, or not a small number).
unsigned EnclosingRuns() {
    const char* v = getenv("TEMPORAX_NESTING");
    if (v == nullptr || *v == '\0') return 0;
    unsigned n = 0;
    for (; *v != '\0'; ++v) {
        if (*v < '0' || *v > '9' || n > NestingLimit) return 0;
        n = n * 10 + static_cast<unsigned>(*v - '0');
    }
    return n;
}

// The child's environment: the entries of the program's own block, each
// ended by its zero byte in EnvText, with the nesting count put in place of
// any the block holds, and the pointers to them. The emulation builds blocks of
// at most 32 KiB, and no block is read beyond the 64 KiB of its segment, so
// every entry has room.
constexpr size_t EnvTextSize = 65536 + 32;
char EnvText[EnvTextSize];
char* Envp[EnvTextSize / 2 + 2];

void BuildEnvironment(unsigned childLevel) {
    uint16_t psp = OwnPsp();
    uint16_t env = static_cast<uint16_t>(MemReadByte(psp, PspEnvironment) | MemReadByte(psp, PspEnvironment + 1) << 8);
    uint16_t mcb = static_cast<uint16_t>(env - 1);
    uint32_t capacity = static_cast<uint32_t>(MemReadByte(mcb, McbParagraphs) | MemReadByte(mcb, McbParagraphs + 1) << 8) *
                        BytesPerParagraph;
    if (capacity > 65536) capacity = 65536;
    size_t used = 0, count = 0, start = 0;
    bool ended = false;
    for (uint32_t k = 0; env != 0 && k < capacity; ++k) {
        char c = static_cast<char>(MemReadByte(env, static_cast<uint16_t>(k)));
        EnvText[used++] = c;
        if (c != '\0') continue;
        if (used - 1 == start) {  // the empty entry ends the block
            ended = true;
            break;
        }
        if (std::strncmp(EnvText + start, NestingName, NestingNameSize) == 0) {
            used = start;  // replaced below
        } else {
            Envp[count++] = EnvText + start;
        }
        start = used;
    }
    // A full block without its empty entry still hands on its last one.
    if (!ended && used > start) {
        EnvText[used++] = '\0';
        Envp[count++] = EnvText + start;
        start = used;
    }
    used = start;
    Envp[count++] = EnvText + used;
    std::memcpy(EnvText + used, NestingName, NestingNameSize);
    used += NestingNameSize;
    char digits[4];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + childLevel % 10);
        childLevel /= 10;
    } while (childLevel > 0);
    while (n > 0) EnvText[used++] = digits[--n];
    EnvText[used] = '\0';
    Envp[count] = nullptr;
}

}  // namespace

TextView DefaultInterpreter() { return "/bin/sh"; }

uint16_t RunProgram(TextView path, TextView tail) {
    unsigned level = EnclosingRuns();
    if (level + 1 >= NestingLimit) return NotEnoughMemory;
    char interpreter[256];
    std::memcpy(interpreter, path.data, path.size);
    interpreter[path.size] = '\0';
    char line[256];
    TextView command = tail;
    if (command.size >= 4 && std::memcmp(command.data, " /C ", 4) == 0) command = command.Sub(4, 255);
    std::memcpy(line, command.data, command.size);
    line[command.size] = '\0';
    BuildEnvironment(level + 1);
    char dashC[] = "-c";
    char* argv[] = {interpreter, dashC, line, nullptr};

    // The child starts with the signals the program ignores for itself (a
    // closed pipe, a file size limit) at their defaults, and none blocked;
    // those the program takes return to their defaults at exec by themselves.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    HostLendSession();
    // No SIGTERM may come between the start and the moment it can be passed on.
    HostHoldBreaks(true);
    pid_t pid;
    int err = posix_spawn(&pid, interpreter, nullptr, &attr, argv, Envp);
    if (err == 0) HostChildRuns(pid);
    HostHoldBreaks(false);
    if (err == 0) {
        // A break while the child runs is the child's (see break.cpp): it is
        // noticed once the vectors are taken back, after the child is gone.
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        HostChildRuns(0);
    }
    posix_spawnattr_destroy(&attr);
    HostTakeSessionBack();
    return err == 0 ? 0 : StartError(err);
}
