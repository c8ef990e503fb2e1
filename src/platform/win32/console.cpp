// Console, standard output and the end of the run on Windows. The console
// device is standard error, as on Linux, so that 2>nul, 2>err.txt and 2>&1
// hide or catch the messages. Standard output is bytes, buffered and
// written out on every way out.
#include <cstring>

#include "base/run_error.h"
#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

namespace {

constexpr size_t OutCapacity = 1 << 16;
char OutBuffer[OutCapacity];
size_t OutFilled = 0;
// Set once a write has failed: the run-time error line is then not attempted
// again, and the exit code stays the one reported.
bool OutBroken = false;

bool FlushOut() {
    if (OutBroken) return false;
    bool ok = Win32WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), OutBuffer, OutFilled);
    OutFilled = 0;
    if (!ok) OutBroken = true;
    return ok;
}

void Append(TextView text) {
    if (OutFilled + text.size > OutCapacity && !FlushOut()) RunError(ErrWrite, "StdOutWrite");
    std::memcpy(OutBuffer + OutFilled, text.data, text.size);
    OutFilled += text.size;
}

}  // namespace

UINT Win32CodePage() {
    static UINT cached = 0;
    if (cached != 0) return cached;
    // A console set to a code page of more than one byte a character (chcp
    // 65001) would give the DOS commands AAh and 9Ch other bytes: the
    // system's OEM code page serves then, as it does without a console.
    UINT cp = GetConsoleOutputCP();
    CPINFO info;
    if (cp == 0 || !GetCPInfo(cp, &info) || info.MaxCharSize != 1) cp = GetOEMCP();
    cached = cp;
    return cp;
}

std::wstring Win32Wide(const char* bytes, size_t size) {
    if (size == 0) return std::wstring();
    int n = MultiByteToWideChar(Win32CodePage(), 0, bytes, static_cast<int>(size), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(Win32CodePage(), 0, bytes, static_cast<int>(size), out.data(), n);
    return out;
}

std::string Win32Bytes(const wchar_t* wide, size_t size) {
    if (size == 0) return std::string();
    int n = WideCharToMultiByte(Win32CodePage(), 0, wide, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(Win32CodePage(), 0, wide, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

bool Win32WriteAll(HANDLE h, const char* p, size_t n) {
    while (n > 0) {
        DWORD chunk = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        n -= written;
    }
    return true;
}

HANDLE Win32ConHandle() { return GetStdHandle(STD_ERROR_HANDLE); }

uint16_t OpenCon() { return 0; }

void ConWrite(TextView text) {
    Win32CheckBreak();
    // The console is a message channel: a failure to show a message has nowhere
    // to be reported.
    (void)Win32WriteAll(Win32ConHandle(), text.data, text.size);
}

void CloseCon() {}

void StdOutWrite(TextView text) {
    Win32CheckBreak();
    if (OutBroken) RunError(ErrWrite, "StdOutWrite");
    Append(text);
}

void StdOutWriteRaw(TextView text) {
    if (OutBroken) return;
    if (OutFilled + text.size > OutCapacity && !FlushOut()) return;
    std::memcpy(OutBuffer + OutFilled, text.data, text.size);
    OutFilled += text.size;
}

void StdOutFlush() {
    if (!FlushOut()) RunError(ErrWrite, "StdOutFlush");
}

TextView LineEnd() { return TextView("\r\n", 2); }

void Halt(uint8_t code) {
    bool wasBroken = OutBroken;
    if (!FlushOut() && !wasBroken) code = ErrWrite;
    // A break that came after the last service was called still ends the run
    // as a break.
    if (Win32BreakPending()) code = 255;
    HostBeforeExit();
    CloseCon();
    ExitProcess(code);
}
