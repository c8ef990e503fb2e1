// --help and --version on the host. Alone as the only argument they would
// otherwise be the difference command "-" with an ignored argument; a Linux
// user who types them expects an answer. The text goes through the platform's
// standard output, so a failed write ends with 101 as any other output does.
#include "platform/posix/gnu_options.h"

#include <cstring>

#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "temporax_version.h"

namespace {

// Linux's own part of the usage summary; the rest is the core's, shared with
// Windows.
constexpr const char HelpTail[] =
    "Examples:\n"
    "  YESTERDAY=$(temporax D1 F1 R)      yesterday's date, 2006-04-28\n"
    "  temporax Z7 F1 PMONDAY             SET MONDAY=2006-04-24\n"
    "  temporax ] Olog.txt - D2400001 F9 B7 R\n"
    "                                     a file's age in whole days, 0003\n"
    "\n"
    "The manual page: man temporax. The full manual is TEMPORAX.TXT.gz (read it\n"
    "with zless) in /usr/share/doc/temporax, or in share/doc/temporax under the\n"
    "prefix that cmake --install was given.\n";

[[noreturn]] void WriteAndEnd(const char* text) {
    StdOutLines(text);
    Halt(ExitCode::Ok);
}

}  // namespace

void HostGnuOption(int argc, char** argv) {
    if (argc != 2) return;
    if (std::strcmp(argv[1], "--help") == 0) {
        StdOutLines(HostedUsage(HostedUsagePart::Head));
        StdOutLines(HostedUsage(HostedUsagePart::Commands));
        WriteAndEnd(HelpTail);
    }
    if (std::strcmp(argv[1], "--version") == 0) WriteAndEnd(TemporaxVersionText);
}
