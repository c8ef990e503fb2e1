// What the emulated DOS memory asks of POSIX: the process environment, the
// program's path from argv, TEMPORAX_DOSMEM and _exit.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/emulated/os.h"
#include "platform/posix/posix.h"

extern char** environ;

std::vector<std::string> HostProcessEntries() {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
    return out;
}

std::string HostProgramPath() {
    return HostArgv != nullptr && HostArgv[0] != nullptr ? HostArgv[0] : "TEMPORAX.COM";
}

std::string HostSessionPath() {
    const char* path = std::getenv("TEMPORAX_DOSMEM");
    return path != nullptr ? path : "";
}

void HostExitNow(ExitCode code) { _exit(static_cast<uint8_t>(code)); }
