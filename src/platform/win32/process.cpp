// Running a command line on Windows: the interpreter that COMSPEC names (else
// cmd.exe, found on the search path) with the DOS tail " /C line", through
// CreateProcessW, waited for. The child's environment is the program's own
// block as it stands, with the variables Windows keeps for each drive's
// folder ("=C:=C:\...") passed on. Its exit code is not examined, as on DOS;
// a failure to start it is the DOS error number.
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/win32/win32.h"

namespace {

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

}  // namespace

uint16_t RunProgram(TextView path, TextView tail) {
    std::wstring line = L"\"" + (path.Empty() ? std::wstring(L"cmd.exe") : Win32Wide(path)) + L"\"" + Win32Wide(tail);
    std::wstring env;
    static char entries[OwnEnvironmentBytes];
    HostOwnEnvironment(entries, sizeof entries);
    for (const char* e = entries; *e != '\0'; e += strlen(e) + 1) {
        env += Win32Wide(e, strlen(e));
        env += L'\0';
    }
    if (wchar_t* process = GetEnvironmentStringsW()) {
        for (const wchar_t* p = process; *p != L'\0'; p += wcslen(p) + 1)
            if (*p == L'=') {
                env += p;
                env += L'\0';
            }
        FreeEnvironmentStringsW(process);
    }
    env += L'\0';
    if (env.size() == 1) env += L'\0';
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    // The child may be this program again, on the same session, as on DOS.
    HostLendSession();
    DWORD error = 0;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr,
                       &start, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    } else {
        error = GetLastError();
    }
    HostTakeSessionBack();
    return error == 0 ? 0 : StartError(error);
}
