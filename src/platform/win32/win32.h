// What the Windows platform's pieces share among themselves (not the core).
#pragma once

#include <windows.h>

#include <string>

#include "base/text.h"

// The code page of every byte the program reads and writes: the console's,
// or the system's OEM code page without a console (or with a console of a
// code page of several bytes a character), so that a batch file written for
// DOS passes and gets the same bytes as TEMPORAX.COM does.
UINT Win32CodePage();
// Bytes in that code page to UTF-16 and back.
std::wstring Win32Wide(const char* bytes, size_t size);
inline std::wstring Win32Wide(const std::string& bytes) { return Win32Wide(bytes.data(), bytes.size()); }
inline std::wstring Win32Wide(TextView text) { return Win32Wide(text.data, text.size); }
std::string Win32Bytes(const wchar_t* wide, size_t size);
inline std::string Win32Bytes(const std::wstring& wide) { return Win32Bytes(wide.data(), wide.size()); }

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
