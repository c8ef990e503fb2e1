// Console, standard output and the end of the run on Windows. The console
// device is standard error, as on Linux, so that 2>nul, 2>err.txt and 2>&1
// hide or catch the messages. Standard output is bytes, written as the core
// hands them over from its buffer.
#include <cstring>

#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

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

int Win32ToWide(const char* bytes, size_t size, wchar_t* out, size_t room) {
    if (size == 0) return 0;
    if (size > 0x7fffffff || room > 0x7fffffff) return -1;
    int n = MultiByteToWideChar(Win32CodePage(), 0, bytes, static_cast<int>(size), out, static_cast<int>(room));
    return n == 0 ? -1 : n;
}

char Win32OneByte(const wchar_t* wide, int units, bool& inexact) {
    char byte = '?';
    BOOL defaulted = FALSE;
    int n = WideCharToMultiByte(Win32CodePage(), WC_NO_BEST_FIT_CHARS, wide, units, &byte, 1, "?", &defaulted);
    if (n != 1 || defaulted) {
        inexact = true;
        return '?';
    }
    return byte;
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

// The console's code page (437 or 850) shows the program's own 9Ch as it is,
// and the user's bytes are the code page's too.
void HostConsoleBytes(const char* text, size_t size, bool) { (void)Win32WriteAll(Win32ConHandle(), text, size); }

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
