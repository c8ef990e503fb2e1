// What the Windows platform's pieces share among themselves (not the core).
#pragma once

#include <windows.h>

#include <string>

#include "platform/dos_services.h"

// The code page of every byte the program reads and writes: the console's,
// or the system's OEM code page without a console (or with a console of a
// code page of several bytes a character), so that a batch file written for
// DOS passes and gets the same bytes as TEMPORAX.COM does.
UINT Win32CodePage();

// Bytes in that code page to UTF-16: the count of characters written, or -1
// when they do not fit in `room`.
int Win32ToWide(const char* bytes, size_t size, wchar_t* out, size_t room);
// UTF-16 to that code page, never by a look-alike: a character the code
// page lacks becomes "?" and sets `inexact`. The count written, or -1 when
// the bytes do not fit in `room`.
int Win32ToBytes(const wchar_t* wide, size_t size, char* out, size_t room, bool& inexact);
// One character (one UTF-16 unit, or a surrogate pair) as one byte.
char Win32OneByte(const wchar_t* wide, int units, bool& inexact);

// The same for the session file's code, which still holds its texts in
// strings.
inline std::wstring Win32Wide(const char* bytes, size_t size) {
    std::wstring out(size, L'\0');
    int n = Win32ToWide(bytes, size, out.data(), out.size());
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}
inline std::wstring Win32Wide(const std::string& bytes) { return Win32Wide(bytes.data(), bytes.size()); }
inline std::wstring Win32Wide(TextView text) { return Win32Wide(text.data, text.size); }
inline std::string Win32Bytes(const wchar_t* wide, size_t size) {
    std::string out(size * 2, '\0');
    bool inexact = false;
    int n = Win32ToBytes(wide, size, out.data(), out.size(), inexact);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}
inline std::string Win32Bytes(const std::wstring& wide) { return Win32Bytes(wide.data(), wide.size()); }

// A file name from the command line as the user gave it, in UTF-16, when
// its parameter holds characters the code page lacks (else false: the
// name's bytes serve).
bool Win32NameAsGiven(FileName name, wchar_t* out, uint32_t room);

// The console device's handle: standard error.
HANDLE Win32ConHandle();
bool Win32WriteAll(HANDLE h, const char* p, size_t n);

// A break (Ctrl-C, Ctrl-Break) is noticed, as on DOS, at the next platform
// service, where the run ends in order (standard output written out, the
// session saved) with exit code 255.
void Win32InstallBreak();
void Win32CheckBreak();
bool Win32BreakPending();
// Around a read of standard input that may block: a break cancels the read.
void Win32BeginBlockingRead();
void Win32EndBlockingRead();
