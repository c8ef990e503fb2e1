// What the emulated DOS memory asks of POSIX: the process environment (with
// TZ as the user gave it, see tz_rule.h), the program's path from argv, and
// _exit.
#include <cstring>
#include <unistd.h>

#include "platform/emulated/os.h"
#include "platform/posix/posix.h"
#include "platform/posix/tz_rule.h"

extern char** environ;

void HostProcessEntries(void (*each)(const char* entry, size_t size, void* context), void* context) {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* entry = HostEntryAsGiven(*e);
        each(entry, std::strlen(entry), context);
    }
}

size_t HostProgramPath(char* out, size_t size) {
    const char* path = HostArgv != nullptr && HostArgv[0] != nullptr ? HostArgv[0] : "TEMPORAX.COM";
    size_t n = std::strlen(path);
    if (n > size) n = size;
    std::memcpy(out, path, n);
    return n;
}

// A shell script takes the bare text, or keeps a session.
const char HostKeepAdvice[] = "take the text with $(temporax ... R), or name a session file in TEMPORAX_DOSMEM";

void HostExitNow(ExitCode code) { _exit(static_cast<uint8_t>(code)); }
