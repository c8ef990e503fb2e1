// Running a command line on the host. The DOS tail " /C line" becomes
// argv = {interpreter, "-c", line}; the interpreter is the COMSPEC that the
// program's own environment names, else /bin/sh. The child's environment is
// the program's own block as it stands. Its exit status, and a failure to
// start it, are not examined, as on DOS.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/dosmem.h"

void RunProgram(TextView path, TextView tail) {
    std::string interpreter = path.Empty() ? std::string("/bin/sh") : std::string(path.data, path.size);
    std::string line(tail.data, tail.size);
    if (line.rfind(" /C ", 0) == 0) line.erase(0, 4);
    std::vector<std::string> entries = HostOwnEnvironment();
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    char dashC[] = "-c";
    char* argv[] = {interpreter.data(), dashC, line.data(), nullptr};

    // The child starts with the signals the program takes for itself at their
    // defaults: Ctrl-C and a closed pipe act on it as on any program.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    if (posix_spawn(&pid, interpreter.c_str(), nullptr, &attr, argv, envp.data()) == 0) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawnattr_destroy(&attr);
}
