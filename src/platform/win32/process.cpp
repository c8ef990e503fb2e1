// Starting a ! child on Windows: the interpreter that COMSPEC names (else
// cmd.exe, found on the search path) with the DOS tail " /C line", through
// CreateProcessW, waited for. Its exit code is not examined, as on DOS; a
// failure to start it is the DOS error number.
//
// The child's environment is the process's own, as Windows gave it, every
// character and every variable kept, with the changes of
// emulated/child_run.h applied.
#include "platform/dos_services.h"
#include "platform/emulated/child_run.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

namespace {

// cmd.exe takes a command line of at most 8191 characters; CreateProcessW
// one of 32767, the longest path included.
constexpr uint32_t MostTail = 8191;
constexpr uint32_t LineRoom = 32768;
wchar_t Line[LineRoom];

uint16_t StartError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return 3;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return 8;
    case ERROR_BAD_ENVIRONMENT: return 10;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return 11;
    default: return 5;
    }
}

size_t WideLength(const wchar_t* p) {
    size_t n = 0;
    while (p[n] != L'\0') ++n;
    return n;
}

// The name of an entry: up to its first "=" after the first character (the
// folder of a drive is "=C:=C:\...").
size_t NameLength(const wchar_t* entry, size_t size) {
    size_t k = size > 0 ? 1 : 0;
    while (k < size && entry[k] != L'=') ++k;
    return k;
}

bool SameName(const wchar_t* a, size_t an, const wchar_t* b, size_t bn) {
    // Windows matches variable names in any case.
    return an == bn && CompareStringOrdinal(a, static_cast<int>(an), b, static_cast<int>(bn), TRUE) == CSTR_EQUAL;
}

// The child's block, built in memory of the process heap: the process's
// entries, then the changes in order, each first removing the entries of
// its name.
struct Block {
    wchar_t* Data = nullptr;
    size_t Used = 0;  // characters, each entry ended by a zero
    size_t Room = 0;
    bool Failed = false;

    bool Reserve(size_t more) {
        if (Used + more + 1 <= Room) return true;
        size_t room = (Used + more + 1) * 2;
        void* grown = Data == nullptr ? HeapAlloc(GetProcessHeap(), 0, room * sizeof(wchar_t))
                                      : HeapReAlloc(GetProcessHeap(), 0, Data, room * sizeof(wchar_t));
        if (grown == nullptr) {
            Failed = true;
            return false;
        }
        Data = static_cast<wchar_t*>(grown);
        Room = room;
        return true;
    }
    void Add(const wchar_t* entry, size_t size) {
        if (!Reserve(size + 1)) return;
        for (size_t k = 0; k < size; ++k) Data[Used++] = entry[k];
        Data[Used++] = L'\0';
    }
    void Remove(const wchar_t* name, size_t size) {
        size_t from = 0, to = 0;
        while (from < Used) {
            size_t n = WideLength(Data + from);
            bool drop = SameName(Data + from, NameLength(Data + from, n), name, size);
            if (!drop) {
                for (size_t k = 0; k <= n; ++k) Data[to + k] = Data[from + k];
                to += n + 1;
            }
            from += n + 1;
        }
        Used = to;
    }
    ~Block() {
        if (Data != nullptr) HeapFree(GetProcessHeap(), 0, Data);
    }
};

void ApplyChange(const char* text, uint32_t size, bool set, void* context) {
    Block& block = *static_cast<Block*>(context);
    // A change holds at most the 32 KiB of a block.
    static wchar_t wide[32768];
    int n = Win32ToWide(text, size, wide, sizeof wide / sizeof wide[0]);
    if (n < 0) {
        block.Failed = true;
        return;
    }
    size_t nameLength = set ? NameLength(wide, static_cast<size_t>(n)) : static_cast<size_t>(n);
    block.Remove(wide, nameLength);
    // An entry without "=" is no variable Windows can hold.
    if (set && nameLength < static_cast<size_t>(n)) block.Add(wide, static_cast<size_t>(n));
}

bool BuildEnvironment(Block& block) {
    wchar_t* process = GetEnvironmentStringsW();
    if (process == nullptr) return false;
    for (const wchar_t* p = process; *p != L'\0';) {
        size_t n = WideLength(p);
        block.Add(p, n);
        p += n + 1;
    }
    FreeEnvironmentStringsW(process);
    HostChildChanges(ApplyChange, &block);
    // The block ends with an empty entry; an empty block is two zeros.
    if (block.Used == 0) block.Add(L"", 0);
    block.Add(L"", 0);
    return !block.Failed;
}

// The program as the program's own COMSPEC names it, or the default
// interpreter, which the core names when COMSPEC is not set.
bool AppendProgram(TextView path, uint32_t& used) {
    int w = Win32ToWide(path.data, path.size, Line + used, LineRoom - used - 2);
    if (w < 0) return false;
    used += static_cast<uint32_t>(w);
    return true;
}

}  // namespace

TextView DefaultInterpreter() { return "cmd.exe"; }

uint16_t HostSpawn(TextView path, TextView tail) {
    // The line: the program's path in quotes, then the tail. What does not
    // fit is refused, never cut.
    uint32_t used = 0;
    Line[used++] = L'"';
    if (!AppendProgram(path, used)) return 8;
    Line[used++] = L'"';
    int t = Win32ToWide(tail.data, tail.size, Line + used, LineRoom - used - 1);
    if (t < 0 || static_cast<uint32_t>(t) > MostTail) return 8;
    used += static_cast<uint32_t>(t);
    Line[used] = L'\0';
    Block env;
    if (!BuildEnvironment(env)) return 8;
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    DWORD error = 0;
    if (CreateProcessW(nullptr, Line, nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, env.Data, nullptr, &start,
                       &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    } else {
        error = GetLastError();
    }
    return error == 0 ? 0 : StartError(error);
}
