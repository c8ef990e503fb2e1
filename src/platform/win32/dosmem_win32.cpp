// What the emulated DOS memory asks of Windows: the process environment in the
// console's code page, the program's path, and the session file. The session
// is named exactly as TEMPORAX_DOSMEM names it, in UTF-16; a run holds the
// lock of a file beside it ("<session>.lock") from its reading to its end, so
// that runs waiting their turn do not hold the session itself open, and saves
// it as on Linux: a temporary file beside it, written and flushed, then moved
// over it, so that the session is whole at every moment.
#include <cwchar>

#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

namespace {

// A path as Windows takes it: 32767 characters and the zero.
constexpr DWORD WidePathChars = 32768;

// The session file as TEMPORAX_DOSMEM names it, exactly.
wchar_t SessionPath[WidePathChars];

// The session's lock file, locked until the process ends.
HANDLE Locked = INVALID_HANDLE_VALUE;

// UTF-16 to the bytes of the code page, cut to `size`; returns the length.
size_t Narrow(const wchar_t* wide, size_t n, char* out, size_t size) {
    if (n == 0 || size == 0) return 0;
    int got = WideCharToMultiByte(Win32CodePage(), 0, wide, static_cast<int>(n), out, static_cast<int>(size), nullptr,
                                  nullptr);
    if (got > 0) return static_cast<size_t>(got);
    // Too long for `out`: what fits, character by character.
    size_t used = 0;
    for (size_t k = 0; k < n; ++k) {
        char one[8];
        int m = WideCharToMultiByte(Win32CodePage(), 0, wide + k, 1, one, sizeof one, nullptr, nullptr);
        if (m <= 0 || used + static_cast<size_t>(m) > size) break;
        for (int j = 0; j < m; ++j) out[used++] = one[j];
    }
    return used;
}

void LastErrorText(LongText& why, DWORD error) {
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text / sizeof text[0], nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ' || text[n - 1] == L'.')) --n;
    char bytes[1024];
    size_t m = Narrow(text, n, bytes, sizeof bytes);
    if (m > 0) {
        why.Add(bytes, m);
        return;
    }
    why.Add("error ");
    why.AddDecimal(error);
}

}  // namespace

void HostProcessEntries(void (*each)(const char* entry, size_t size, void* context), void* context) {
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return;
    static char entry[MaxSessionCapacity];
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
        // The folder of each drive ("=C:=C:\...") is Windows' own, not a
        // variable a batch file sets.
        if (*p == L'=') continue;
        size_t n = Narrow(p, wcslen(p), entry, sizeof entry);
        // cmd.exe matches names in any case and DOS writes them upper-cased:
        // "Path" is PATH, as a batch file for DOS names it.
        for (size_t k = 0; k < n && entry[k] != '='; ++k)
            if (entry[k] >= 'a' && entry[k] <= 'z') entry[k] = static_cast<char>(entry[k] - 'a' + 'A');
        each(entry, n, context);
    }
    FreeEnvironmentStringsW(block);
}

size_t HostProgramPath(char* out, size_t size) {
    static wchar_t path[WidePathChars];
    DWORD n = GetModuleFileNameW(nullptr, path, WidePathChars);
    if (n == 0 || n >= WidePathChars) {
        const char fallback[] = "TEMPORAX.EXE";
        size_t k = sizeof fallback - 1 < size ? sizeof fallback - 1 : size;
        for (size_t j = 0; j < k; ++j) out[j] = fallback[j];
        return k;
    }
    return Narrow(path, n, out, size);
}

namespace {

// The lock file beside the session, held from the reading to the end.
wchar_t LockPath[WidePathChars + 8];

bool AppendWide(wchar_t* to, size_t size, const wchar_t* a, const wchar_t* b) {
    size_t n = wcslen(a), m = wcslen(b);
    if (n + m + 1 > size) return false;
    wmemcpy(to, a, n);
    wmemcpy(to + n, b, m + 1);
    return true;
}

bool IsNameChar(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Temporary files that runs killed mid-save left beside the session
// ("<session>.XXXXXX"): a run saves only while it holds the lock, which
// this run holds now, so none of them belongs to a live run.
void RemoveStaleTemporaries() {
    static wchar_t pattern[WidePathChars + 8];
    if (!AppendWide(pattern, WidePathChars + 8, SessionPath, L".??????")) return;
    const wchar_t* slash = SessionPath;
    for (const wchar_t* p = SessionPath; *p != L'\0'; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') slash = p + 1;
    size_t folder = static_cast<size_t>(slash - SessionPath);
    size_t base = wcslen(slash);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const wchar_t* name = found.cFileName;
        if (wcslen(name) != base + 7 || _wcsnicmp(name, slash, base) != 0 || name[base] != L'.') continue;
        bool ours = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        for (size_t k = base + 1; k < base + 7; ++k) ours = ours && IsNameChar(name[k]);
        static wchar_t path[WidePathChars + 8];
        if (!ours || folder + base + 8 > WidePathChars + 8) continue;
        wmemcpy(path, SessionPath, folder);
        wmemcpy(path + folder, name, base + 8);
        DeleteFileW(path);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

bool HostSessionPath(const char*& named) {
    DWORD n = GetEnvironmentVariableW(L"TEMPORAX_DOSMEM", SessionPath, WidePathChars);
    if (n == 0 || n >= WidePathChars) return false;
    static char bytes[LongText::Capacity];
    bytes[Narrow(SessionPath, n, bytes, sizeof bytes - 1)] = '\0';
    named = bytes;
    // Absolute from here on, in the environment a child inherits too, so
    // that a child in another folder shares the session.
    static wchar_t full[WidePathChars];
    DWORD m = GetFullPathNameW(SessionPath, WidePathChars, full, nullptr);
    if (m != 0 && m < WidePathChars) {
        wmemcpy(SessionPath, full, m + 1);
        SetEnvironmentVariableW(L"TEMPORAX_DOSMEM", SessionPath);
    }
    return true;
}

namespace {

// Takes the lock file beside the session, waiting 10 ms between tries for
// at most SessionLockWaitSeconds: runs on one DOS machine never overlap.
// Ready once held, to the end of the run.
SessionOpen LockBeside(LongText& why, void (*wait)()) {
    if (!AppendWide(LockPath, sizeof LockPath / sizeof LockPath[0], SessionPath, L".lock")) {
        LastErrorText(why, ERROR_FILENAME_EXCED_RANGE);
        return SessionOpen::Failed;
    }
    HANDLE lock = CreateFileW(LockPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        LastErrorText(why, GetLastError());
        return SessionOpen::Failed;
    }
    const int tries = SessionLockWaitSeconds * 100;
    for (int attempt = 0;; ++attempt) {
        OVERLAPPED whole = {};
        if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, 0, &whole)) break;
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(lock);
            LastErrorText(why, error);
            return SessionOpen::Failed;
        }
        if (attempt >= tries) {
            CloseHandle(lock);
            return SessionOpen::Busy;
        }
        wait();
        Sleep(10);
    }
    Locked = lock;
    return SessionOpen::Ready;
}

// Reads the whole of an open session file into `text`; a file larger than
// `capacity` is no session.
SessionOpen ReadWhole(HANDLE h, char* text, uint32_t capacity, uint32_t& size, LongText& why) {
    LARGE_INTEGER fileSize;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &fileSize) || fileSize.QuadPart > capacity)
        return SessionOpen::NotSession;
    for (;;) {
        char extra;
        bool full = size == capacity;
        DWORD got = 0;
        if (!ReadFile(h, full ? &extra : text + size, full ? 1 : capacity - size, &got, nullptr)) {
            LastErrorText(why, GetLastError());
            return SessionOpen::Failed;
        }
        if (got == 0) return SessionOpen::Ready;
        if (full) return SessionOpen::NotSession;
        size += got;
    }
}

}  // namespace

SessionOpen OpenSessionFile(char* text, uint32_t capacity, uint32_t& size, LongText& why, void (*wait)()) {
    size = 0;
    DWORD attributes = GetFileAttributesW(SessionPath);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return SessionOpen::NotSession;
        // A file the person made read-only is theirs to keep as it is.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return SessionOpen::ReadOnly;
    }
    SessionOpen result = LockBeside(why, wait);
    if (result != SessionOpen::Ready) return result;
    // Read, and let go at once: a missing file is a new session, made by
    // the first save.
    HANDLE h = CreateFileW(SessionPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return SessionOpen::Ready;
        CloseSessionFile();
        if (error == ERROR_ACCESS_DENIED) return SessionOpen::NotSession;
        LastErrorText(why, error);
        return SessionOpen::Failed;
    }
    result = ReadWhole(h, text, capacity, size, why);
    CloseHandle(h);
    if (result != SessionOpen::Ready) CloseSessionFile();
    return result;
}

bool SaveSessionFile(const char* text, uint32_t size, LongText& why) {
    if (Locked == INVALID_HANDLE_VALUE) {
        why.Add("the session file is not locked");
        return false;
    }
    RemoveStaleTemporaries();
    // A name of its own beside the session: <session>.XXXXXX.
    static wchar_t temp[WidePathChars + 8];
    static const wchar_t Digits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    size_t n = wcslen(SessionPath);
    if (n + 8 > sizeof temp / sizeof temp[0]) {
        LastErrorText(why, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    wmemcpy(temp, SessionPath, n);
    temp[n] = L'.';
    uint32_t seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE; ++tries) {
        uint32_t v = seed + static_cast<uint32_t>(tries) * 40503u;
        for (size_t k = 0; k < 6; ++k, v /= 62) temp[n + 1 + k] = Digits[v % 62];
        temp[n + 7] = L'\0';
        h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        LastErrorText(why, GetLastError());
        return false;
    }
    bool ok = Win32WriteAll(h, text, size) && FlushFileBuffers(h);
    DWORD error = ok ? 0 : GetLastError();
    if (!CloseHandle(h) && ok) {
        ok = false;
        error = GetLastError();
    }
    // In its place in one step, on the disk before the run goes on;
    // ReplaceFileW where the move cannot replace the file (it keeps the
    // old file's attributes and rights, too).
    if (ok && !MoveFileExW(temp, SessionPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        if (!ReplaceFileW(SessionPath, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ok = false;
    }
    if (!ok) {
        DeleteFileW(temp);
        LastErrorText(why, error);
    }
    return ok;
}

void CloseSessionFile() {
    if (Locked != INVALID_HANDLE_VALUE) CloseHandle(Locked);
    Locked = INVALID_HANDLE_VALUE;
}
// Messages are written as they are, as DOS writes them.

// A batch file of cmd.exe takes the bare text, or CALLs what P wrote.
const char HostKeepAdvice[] = "take the text with for /f, or write a SET file and CALL it";

void HostExitNow(ExitCode code) { ExitProcess(static_cast<uint8_t>(code)); }
