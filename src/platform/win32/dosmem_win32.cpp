// What the emulated DOS memory asks of Windows: the process environment in the
// console's code page, the program's path, and the session file, locked with
// LockFileEx from its reading to the end of the run and saved in place under
// that lock.
#include <string>
#include <vector>

#include "platform/emulated/os.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/emulated/session_file.h"
#include "platform/win32/win32.h"

namespace {

// A session file is a few dozen KiB at most; anything far larger is no session.
constexpr LONGLONG MaxSessionFileBytes = 1 << 20;

// The session file as this run read it, locked until the process ends.
HANDLE Locked = INVALID_HANDLE_VALUE;

std::string LastErrorText(DWORD error) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n != 0) {
        while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ' || text[n - 1] == L'.'))
            --n;
        out = Win32Bytes(text, n);
    }
    LocalFree(text);
    if (out.empty()) out = "error " + std::to_string(error);
    return out;
}

}  // namespace

std::vector<std::string> HostProcessEntries() {
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return out;
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
        // The folder of each drive ("=C:=C:\...") is Windows' own, not a
        // variable a batch file sets.
        if (*p == L'=') continue;
        std::string entry = Win32Bytes(p, wcslen(p));
        // cmd.exe matches names in any case and DOS writes them upper-cased:
        // "Path" is PATH, as a batch file for DOS names it.
        for (char& c : entry) {
            if (c == '=') break;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        out.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(block);
    return out;
}

std::string HostProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return "TEMPORAX.EXE";
        if (n < path.size()) return Win32Bytes(path.data(), n);
        path.resize(path.size() * 2);
    }
}

std::string HostSessionPath() {
    wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(L"TEMPORAX_DOSMEM", value, 32768);
    return n == 0 || n >= 32768 ? std::string() : Win32Bytes(value, n);
}

SessionOpen OpenSessionFile(SessionFile& file, std::string& text, std::string& why, void (*wait)()) {
    file.Target = file.Path;
    std::wstring path = Win32Wide(file.Path);
    // Opened, or made empty when missing (an empty file is a new session),
    // for reading and for the save in place.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SessionOpen::NotSession : SessionOpen::ReadOnly;
        why = LastErrorText(error);
        return SessionOpen::Failed;
    }
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart > MaxSessionFileBytes) {
        CloseHandle(h);
        return SessionOpen::NotSession;
    }
    // Runs on one DOS machine never overlap: the lock waits for a run that
    // holds the session, and is held to the end of this one.
    const int tries = SessionLockWaitSeconds * 100;
    for (int attempt = 0;; ++attempt) {
        OVERLAPPED whole = {};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, 0, &whole)) break;
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(h);
            why = LastErrorText(error);
            return SessionOpen::Failed;
        }
        if (attempt >= tries) {
            CloseHandle(h);
            return SessionOpen::Busy;
        }
        wait();
        Sleep(10);
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
            DWORD error = GetLastError();
            CloseHandle(h);
            why = LastErrorText(error);
            return SessionOpen::Failed;
        }
        if (got == 0) break;
        text.append(buffer, got);
    }
    Locked = h;
    return SessionOpen::Ready;
}

// Windows will not rename a file over one that is open, and the session is
// open, locked, in this run and in every run that waits for it: the file is
// written in place, under the lock, so that no run reads it half-written.
bool SaveSessionFile(const SessionFile&, const std::string& text, std::string& why) {
    if (Locked == INVALID_HANDLE_VALUE) {
        why = "the session file is not open";
        return false;
    }
    LARGE_INTEGER start = {};
    bool ok = SetFilePointerEx(Locked, start, nullptr, FILE_BEGIN) && Win32WriteAll(Locked, text.data(), text.size()) &&
              SetEndOfFile(Locked) && FlushFileBuffers(Locked);
    if (!ok) why = LastErrorText(GetLastError());
    return ok;
}

void CloseSessionFile(SessionFile&) {
    if (Locked != INVALID_HANDLE_VALUE) CloseHandle(Locked);
    Locked = INVALID_HANDLE_VALUE;
}

// Messages are written as they are, as DOS writes them.
void HostConWrite(const char* text, size_t size) { (void)Win32WriteAll(Win32ConHandle(), text, size); }

void HostExitNow(ExitCode code) { ExitProcess(static_cast<uint8_t>(code)); }
