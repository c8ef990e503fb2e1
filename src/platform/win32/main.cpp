// The Windows program: the command line as the DOS command tail would hold
// it, split as TEMPORAX.COM splits its tail, then the core.
#include <vector>

#include "platform/dos_services.h"
#include "platform/win32/win32.h"

namespace {

std::vector<std::string> Params;

// The line in the console's code page, without the program's own name, which
// ends, as Windows reads it, at the closing quote when it begins with one,
// else at the first space or tab.
std::string CommandTail() {
    const wchar_t* line = GetCommandLineW();
    const wchar_t* p = line;
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
    }
    return Win32Bytes(p, wcslen(p));
}

// Words end at every byte from 00h to 20h; quotes have no meaning, as in the
// DOS tail.
void Split(const std::string& tail) {
    size_t k = 0;
    while (k < tail.size() && Params.size() < 65535) {
        while (k < tail.size() && static_cast<unsigned char>(tail[k]) <= 0x20) ++k;
        size_t start = k;
        while (k < tail.size() && static_cast<unsigned char>(tail[k]) > 0x20) ++k;
        if (k > start) Params.push_back(tail.substr(start, k - start));
    }
}

}  // namespace

uint32_t ParamCount() { return static_cast<uint32_t>(Params.size()); }

void ParamStr(uint32_t i, Text<255>& out) {
    // A break is seen between words, also in a run of words that call no
    // other service.
    Win32CheckBreak();
    out.Clear();
    if (i >= 1 && i <= Params.size()) {
        const std::string& p = Params[i - 1];
        out.Append(TextView(p.data(), static_cast<uint8_t>(p.size() > 255 ? 255 : p.size())));
    }
}

int main() {
    Win32InstallBreak();
    Split(CommandTail());
    ProgramMain();
}
