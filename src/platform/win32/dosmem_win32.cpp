// What the emulated DOS memory asks of Windows: the process environment in the
// console's code page, the program's path, and the session file, locked with
// LockFileEx from its reading to the end of the run and saved in place under
// that lock.
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

namespace {

// A path as Windows takes it: 32767 characters and the zero.
constexpr DWORD WidePathChars = 32768;

// The session file as TEMPORAX_DOSMEM names it, exactly.
wchar_t SessionPath[WidePathChars];

// The session file as this run read it, locked until the process ends.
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
    char digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + error % 10);
        error /= 10;
    } while (error != 0);
    while (k > 0) why.Add(&digits[--k], 1);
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

bool HostSessionPath(LongText& named) {
    DWORD n = GetEnvironmentVariableW(L"TEMPORAX_DOSMEM", SessionPath, WidePathChars);
    if (n == 0 || n >= WidePathChars) return false;
    char bytes[LongText::Capacity];
    named.Clear();
    named.Add(bytes, Narrow(SessionPath, n, bytes, sizeof bytes));
    return true;
}

SessionOpen OpenSessionFile(char* text, uint32_t capacity, uint32_t& size, LongText& why, void (*wait)()) {
    // Opened, or made empty when missing (an empty file is a new session),
    // for reading and for the save in place.
    HANDLE h = CreateFileW(SessionPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(SessionPath);
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SessionOpen::NotSession : SessionOpen::ReadOnly;
        LastErrorText(why, error);
        return SessionOpen::Failed;
    }
    LARGE_INTEGER fileSize;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &fileSize) || fileSize.QuadPart > capacity) {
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
            LastErrorText(why, error);
            return SessionOpen::Failed;
        }
        if (attempt >= tries) {
            CloseHandle(h);
            return SessionOpen::Busy;
        }
        wait();
        Sleep(10);
    }
    size = 0;
    for (;;) {
        char extra;
        bool full = size == capacity;
        DWORD got = 0;
        if (!ReadFile(h, full ? &extra : text + size, full ? 1 : capacity - size, &got, nullptr)) {
            DWORD error = GetLastError();
            CloseHandle(h);
            LastErrorText(why, error);
            return SessionOpen::Failed;
        }
        if (got == 0) break;
        if (full) {
            CloseHandle(h);
            return SessionOpen::NotSession;
        }
        size += got;
    }
    Locked = h;
    return SessionOpen::Ready;
}

// Windows will not rename a file over one that is open, and the session is
// open, locked, in this run and in every run that waits for it: the file is
// written in place, under the lock, so that no run reads it half-written.
bool SaveSessionFile(const char* text, uint32_t size, LongText& why) {
    if (Locked == INVALID_HANDLE_VALUE) {
        why.Add("the session file is not open");
        return false;
    }
    LARGE_INTEGER start = {};
    bool ok = SetFilePointerEx(Locked, start, nullptr, FILE_BEGIN) && Win32WriteAll(Locked, text, size) &&
              SetEndOfFile(Locked) && FlushFileBuffers(Locked);
    if (!ok) LastErrorText(why, GetLastError());
    return ok;
}

void CloseSessionFile() {
    if (Locked != INVALID_HANDLE_VALUE) CloseHandle(Locked);
    Locked = INVALID_HANDLE_VALUE;
}

// Messages are written as they are, as DOS writes them.
void HostConWrite(const char* text, size_t size) { (void)Win32WriteAll(Win32ConHandle(), text, size); }

void HostExitNow(uint8_t code) { ExitProcess(code); }
