// The host program: keeps argv for the parameters, takes the break signals
// (break.cpp), answers --help and --version, and hands over to the core.
#include <csignal>
#include <cstring>

#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "platform/posix/gnu_options.h"
#include "platform/posix/posix.h"

int HostArgc = 0;
char** HostArgv = nullptr;

// Each argv element is one parameter: the shell has already split and quoted.
// Every parameter is run, however many the shell passes.
uint32_t ParamCount() { return HostArgc < 1 ? 0 : static_cast<uint32_t>(HostArgc - 1); }

// In a UTF-8 locale a person types the commands AAh and 9Ch as the
// characters they are in code page 437, U+00AC and U+00A3, two bytes each:
// at the command's place (after a "-" or "/"), such a character is the
// command's byte. Elsewhere in a word (a file name) the bytes stay.
bool ParamStr(uint32_t i, Text<255>& out) {
    // A break is seen between words, also in a run of words that call no
    // other service.
    HostCheckBreak();
    out.Clear();
    if (i >= static_cast<uint32_t>(HostArgc)) return true;
    const char* whole = HostArgv[i];
    size_t length = std::strlen(whole);
    TextView word(whole);
    uint8_t at = CommandPlace(word);
    if (HostUtf8Locale() && word.size >= at + 2 && static_cast<unsigned char>(word[at]) == 0xC2) {
        unsigned char second = static_cast<unsigned char>(word[at + 1]);
        char command = second == 0xAC ? '\xAA' : second == 0xA3 ? '\x9C' : '\0';
        if (command != '\0') {
            out.Append(word.First(at));
            out.Append(TextView(&command, 1));
            // The rest from the whole parameter: the word is a byte shorter.
            size_t rest = length - at - 2;
            out.Append(TextView(whole + at + 2, static_cast<uint8_t>(rest < 255 ? rest : 255)));
            return length - 1 <= 255;
        }
    }
    out.Append(word);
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
