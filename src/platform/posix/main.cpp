// The host program: keeps argv for the parameters, makes Ctrl-C end the run
// with exit code 255 as on DOS, answers --help and --version, and hands over
// to the core.
#include <csignal>

#include "platform/dos_services.h"
#include "platform/posix/gnu_options.h"
#include "platform/posix/posix.h"

int HostArgc = 0;
char** HostArgv = nullptr;

// Each argv element is one parameter: the shell has already split and quoted.
// Every parameter is run, however many the shell passes; the kernel's limit on
// the size of a command line keeps the count well inside 16 bits.
uint16_t ParamCount() { return static_cast<uint16_t>(HostArgc < 1 ? 0 : HostArgc > 65536 ? 65535 : HostArgc - 1); }

void ParamStr(uint16_t i, Text<255>& out) {
    out.Clear();
    if (i < HostArgc) out.Append(TextView(HostArgv[i]));
}

int main(int argc, char** argv) {
    HostArgc = argc;
    HostArgv = argv;
    HostInstallBreak();
    // A closed pipe on standard output must be a failed write (101), not a kill.
    signal(SIGPIPE, SIG_IGN);
    HostGnuOption(argc, argv);
    ProgramMain();
}
