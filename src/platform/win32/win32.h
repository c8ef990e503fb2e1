// What the Windows platform's pieces share among themselves (not the core).
#pragma once

#include <windows.h>

#include "platform/dos_services.h"

// The code page of every byte the program reads and writes: the console's,
// or the system's OEM code page without a console (or with a console of a
// code page of several bytes a character), so that a batch file written for
// DOS passes and gets the same bytes as TEMPORAX.COM does.
UINT Win32CodePage();

// Bytes in that code page to UTF-16: the count of characters written, or -1
// when they do not fit in `room`.
int Win32ToWide(const char* bytes, size_t size, wchar_t* out, size_t room);
// One character (one UTF-16 unit, or a surrogate pair) as one byte of that
// code page, never by a look-alike: a character the code page lacks becomes
// "?" and sets `inexact`.
char Win32OneByte(const wchar_t* wide, int units, bool& inexact);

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
