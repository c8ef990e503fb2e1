// Running a command line on the host. The DOS tail " /C line" becomes
// argv = {interpreter, "-c", line}; the interpreter is the COMSPEC that the
// program's own environment names, else /bin/sh. The child's environment is
// the program's own block as it stands. Its exit status is not examined, as
// on DOS; a failure to start it is the DOS error number nearest to errno.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"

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

}  // namespace

uint16_t RunProgram(TextView path, TextView tail) {
    std::string interpreter = path.Empty() ? std::string("/bin/sh") : std::string(path.data, path.size);
    std::string line(tail.data, tail.size);
    if (line.rfind(" /C ", 0) == 0) line.erase(0, 4);
    static char entries[OwnEnvironmentBytes];
    static char* envp[OwnEnvironmentBytes / 2 + 1];
    uint32_t count = HostOwnEnvironment(entries, sizeof entries);
    char* entry = entries;
    for (uint32_t k = 0; k < count; entry += std::strlen(entry) + 1) envp[k++] = entry;
    envp[count] = nullptr;
    char dashC[] = "-c";
    char* argv[] = {interpreter.data(), dashC, line.data(), nullptr};

    // The child starts with the signals the program takes for itself at their
    // defaults: Ctrl-C, a closed pipe and a file size limit act on it as on
    // any program.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    for (int sig : {SIGPIPE, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    HostLendSession();
    pid_t pid;
    int err = posix_spawn(&pid, interpreter.c_str(), nullptr, &attr, argv, envp);
    if (err == 0) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawnattr_destroy(&attr);
    HostTakeSessionBack();
    return err == 0 ? 0 : StartError(err);
}
