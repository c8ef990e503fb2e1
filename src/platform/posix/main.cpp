// The host program: keeps argv for the parameters, takes the break signals
// (break.cpp), answers --help and --version, and hands over to the core.
#include <csignal>
#include <cstring>

#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "platform/emulated/typed_input.h"
#include "platform/posix/gnu_options.h"
#include "platform/posix/posix.h"

int HostArgc = 0;
char** HostArgv = nullptr;

// Each argv element is one parameter: the shell has already split and quoted.
// Every parameter is run, however many the shell passes.
uint32_t ParamCount() { return HostArgc < 1 ? 0 : static_cast<uint32_t>(HostArgc - 1); }

// In a UTF-8 locale the not and pound signs are typed for the commands AAh
// and 9Ch (emulated/typed_input.h). A parameter longer than a word holds is
// said to be so, never cut in silence.
bool ParamStr(uint32_t i, Text<255>& out) {
    // A break is seen between words, also in a run of words that call no
    // other service.
    HostCheckBreak();
    out.Clear();
    if (i >= static_cast<uint32_t>(HostArgc)) return true;
    const char* whole = HostArgv[i];
    size_t length = std::strlen(whole);
    if (HostUtf8Locale()) {
        length = TypedCommandWord(whole, length, out);
    } else {
        out.Append(TextView(whole, static_cast<uint8_t>(length < 255 ? length : 255)));
    }
    return length <= 255;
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
