// What the emulated DOS memory asks of Windows: the process environment in the
// console's code page, the program's path, and the session file, locked with
// LockFileEx from its reading to the end of the run and saved through a
// temporary file beside it.
#include <string>
#include <vector>

#include "platform/host/dosmem_os.h"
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

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

HANDLE OpenShared(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

SessionReadResult HostReadSessionFile(const std::string& path, std::string& text, std::string& why) {
    std::wstring wide = Win32Wide(path);
    for (;;) {
        HANDLE h = OpenShared(wide, GENERIC_READ);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) return SessionReadResult::Missing;
            why = "cannot read the session file " + path + ": " + LastErrorText(error);
            return SessionReadResult::Failed;
        }
        LARGE_INTEGER size;
        if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart > MaxSessionFileBytes) {
            CloseHandle(h);
            why = "the session file " + path + " is not a session file; it is left as it is";
            return SessionReadResult::Failed;
        }
        // Runs on one DOS machine never overlap: the lock waits for a run that
        // holds the session.
        OVERLAPPED whole = {};
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            DWORD error = GetLastError();
            CloseHandle(h);
            why = "cannot lock the session file " + path + ": " + LastErrorText(error);
            return SessionReadResult::Failed;
        }
        // The run that held the lock may have replaced the file meanwhile:
        // then the lock is on a file that is gone, and the new one is read.
        HANDLE now = OpenShared(wide, 0);
        bool current = now != INVALID_HANDLE_VALUE && SameFile(h, now);
        if (now != INVALID_HANDLE_VALUE) CloseHandle(now);
        if (!current) {
            CloseHandle(h);
            continue;
        }
        text.clear();
        char buffer[4096];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
                DWORD error = GetLastError();
                CloseHandle(h);
                why = "cannot read the session file " + path + ": " + LastErrorText(error);
                return SessionReadResult::Failed;
            }
            if (got == 0) break;
            text.append(buffer, got);
        }
        // Held, and with it the lock, until the process ends.
        Locked = h;
        return SessionReadResult::Read;
    }
}

bool HostWriteSessionFile(const std::string& path, const std::string& text, bool, std::string& why) {
    std::wstring wide = Win32Wide(path);
    std::wstring temp = wide + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = LastErrorText(GetLastError());
        return false;
    }
    bool ok = Win32WriteAll(h, text.data(), text.size()) && FlushFileBuffers(h);
    DWORD error = ok ? 0 : GetLastError();
    CloseHandle(h);
    if (ok && !MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        // A Windows that will not replace a file still open lets it go only
        // now, at the very end of the run, for the one rename.
        if (Locked != INVALID_HANDLE_VALUE) {
            CloseHandle(Locked);
            Locked = INVALID_HANDLE_VALUE;
            if (MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            error = GetLastError();
        }
        ok = false;
    }
    if (!ok) {
        why = LastErrorText(error);
        DeleteFileW(temp.c_str());
    }
    return ok;
}

void HostConsoleBytes(const std::string& bytes) { (void)Win32WriteAll(Win32ConHandle(), bytes.data(), bytes.size()); }

void HostExitNow(uint8_t code) { ExitProcess(code); }
