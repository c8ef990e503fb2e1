// Console, standard output and the end of the run on Windows. The console
// device is CONOUT$, so that messages reach the screen whatever standard
// output and standard error are redirected to; without a console it is
// standard error. Standard output is bytes, written as the core hands them
// over from its buffer.
#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

namespace {

HANDLE Con = INVALID_HANDLE_VALUE;
bool ConOwned = false;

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

HANDLE Win32ConHandle() {
    if (Con == INVALID_HANDLE_VALUE) OpenCon();
    return Con;
}

uint16_t OpenCon() {
    if (Con != INVALID_HANDLE_VALUE) return 0;
    Con = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    ConOwned = Con != INVALID_HANDLE_VALUE;
    if (!ConOwned) Con = GetStdHandle(STD_ERROR_HANDLE);
    return 0;
}

void ConWrite(TextView text) {
    Win32CheckBreak();
    // The console is a message channel: a failure to show a message has nowhere
    // to be reported.
    (void)Win32WriteAll(Win32ConHandle(), text.data, text.size);
}

void CloseCon() {
    if (ConOwned) CloseHandle(Con);
    ConOwned = false;
    Con = INVALID_HANDLE_VALUE;
}

bool WriteStdOut(const char* data, uint16_t size) {
    Win32CheckBreak();
    return Win32WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

bool StdOutIsConsole() {
    // One file: the same handle, one console (both answer GetConsoleMode),
    // or the same file on the same volume.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE con = Win32ConHandle();
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return false;
    if (out == con) return true;
    DWORD mode;
    if (GetConsoleMode(out, &mode)) return GetConsoleMode(con, &mode) != 0;
    BY_HANDLE_FILE_INFORMATION a, b;
    return GetFileType(out) == FILE_TYPE_DISK && GetFileType(con) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(con, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

TextView LineEnd() { return TextView("\r\n", 2); }

void Halt(ExitCode code) {
    code = StdOutFinish(code);
    // A break that came after the last service was called still ends the run
    // as a break.
    if (Win32BreakPending()) code = ExitCode::Break;
    HostBeforeExit();
    CloseCon();
    ExitProcess(static_cast<uint8_t>(code));
}
