// Running a command line on Windows: the interpreter that COMSPEC names (else
// cmd.exe, found on the search path) with the DOS tail " /C line", through
// CreateProcessW, waited for. The child's environment is the program's own
// block as it stands, with the variables Windows keeps for each drive's
// folder ("=C:=C:\...") passed on. Its exit code, and a failure to start it,
// are not examined, as on DOS.
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/dosmem.h"
#include "platform/win32/win32.h"

void RunProgram(TextView path, TextView tail) {
    std::wstring line = L"\"" + (path.Empty() ? std::wstring(L"cmd.exe") : Win32Wide(path)) + L"\"" + Win32Wide(tail);
    std::wstring env;
    for (const std::string& e : HostOwnEnvironment()) {
        env += Win32Wide(e);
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
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr,
                       &start, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
}
