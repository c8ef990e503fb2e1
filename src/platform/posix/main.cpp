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
// Every parameter is run, however many the shell passes.
uint32_t ParamCount() { return HostArgc < 1 ? 0 : static_cast<uint32_t>(HostArgc - 1); }

void ParamStr(uint32_t i, Text<255>& out) {
    // A break is seen between words, also in a run of words that call no
    // other service.
    HostCheckBreak();
    out.Clear();
    if (i < static_cast<uint32_t>(HostArgc)) out.Append(TextView(HostArgv[i]));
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
