// Starting a ! child on the host. The DOS tail " /C line" becomes
// argv = {interpreter, "-c", line}; the interpreter is the COMSPEC that the
// program's own environment names, else /bin/sh. The child's environment is
// this process's, with the changes of emulated/child_run.h applied. Its exit
// status is not examined, as on DOS; a failure to start it is the DOS error
// number nearest to errno.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/dos_services.h"
#include "platform/emulated/child_run.h"
#include "platform/posix/posix.h"

extern char** environ;

namespace {

uint16_t StartError(int err) {
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case ENOMEM:
    case EAGAIN: return 8;
    case E2BIG: return 10;
    case ENOEXEC: return 11;
    default: return 5;
    }
}

size_t NameSize(const char* entry) {
    const char* eq = std::strchr(entry, '=');
    return eq == nullptr ? std::strlen(entry) : static_cast<size_t>(eq - entry);
}

// The child's environment as pointers: into environ for the entries it
// keeps, into the changes for those it sets. Names match byte for byte.
struct ChildEnv {
    char** Envp = nullptr;
    size_t Count = 0;
    size_t Room = 0;
};

void ApplyChange(const char* text, uint32_t size, bool set, void* context) {
    ChildEnv& env = *static_cast<ChildEnv*>(context);
    size_t name = set ? NameSize(text) : size;
    size_t kept = 0;
    for (size_t k = 0; k < env.Count; ++k) {
        bool same = NameSize(env.Envp[k]) == name && std::memcmp(env.Envp[k], text, name) == 0;
        if (!same) env.Envp[kept++] = env.Envp[k];
    }
    env.Count = kept;
    if (set && env.Count < env.Room) env.Envp[env.Count++] = const_cast<char*>(text);
}

// The changes are few, the process's entries perhaps thousands: room for
// both, counted first.
void CountChange(const char*, uint32_t, bool, void* context) { ++*static_cast<size_t*>(context); }

bool BuildEnvironment(ChildEnv& env) {
    size_t entries = 0, changes = 0;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++entries;
    HostChildChanges(CountChange, &changes);
    env.Room = entries + changes;
    env.Envp = static_cast<char**>(std::malloc((env.Room + 1) * sizeof(char*)));
    if (env.Envp == nullptr) return false;
    for (size_t k = 0; k < entries; ++k) env.Envp[env.Count++] = environ[k];
    HostChildChanges(ApplyChange, &env);
    env.Envp[env.Count] = nullptr;
    return true;
}

}  // namespace

TextView DefaultInterpreter() { return "/bin/sh"; }

uint16_t HostSpawn(TextView path, TextView tail) {
    char interpreter[256];
    std::memcpy(interpreter, path.data, path.size);
    interpreter[path.size] = '\0';
    char line[256];
    TextView command = tail;
    if (command.size >= 4 && std::memcmp(command.data, " /C ", 4) == 0) command = command.Sub(4, 255);
    std::memcpy(line, command.data, command.size);
    line[command.size] = '\0';
    ChildEnv env;
    if (!BuildEnvironment(env)) return 8;
    char dashC[] = "-c";
    char* argv[] = {interpreter, dashC, line, nullptr};

    // The child starts with the signals the program ignores for itself (a
    // closed pipe, a file size limit) at their defaults, and none blocked;
    // those the program takes return to their defaults at exec by themselves.
    // The child reads standard input from where the program's reads end.
    HostStdInPutBack();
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
    // No SIGTERM may come between the start and the moment it can be passed on.
    HostHoldBreaks(true);
    pid_t pid;
    int err = posix_spawn(&pid, interpreter, nullptr, &attr, argv, env.Envp);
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
    std::free(env.Envp);
    return err == 0 ? 0 : StartError(err);
}
