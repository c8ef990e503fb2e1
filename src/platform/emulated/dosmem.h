// The emulated DOS memory, as the POSIX and Windows platforms see it.
#pragma once

#include <cstdint>

#include "platform/emulated/session_file.h"

// The changes the program's own (level 0) block holds against the block it
// started as, the process environment: this run's writes and removals at
// level 0, in the order they apply, as the session file records changes.
void HostOwnChanges(ChangeList& out);

// Around a child run: the session file is saved and its lock let go, then
// locked and read again, so that the child (this program again, perhaps) can
// use the session as a child on DOS uses the same memory.
void HostLendSession();
void HostTakeSessionBack();

// The DosMemoryBytes bytes of the emulated conventional memory, built on first
// use, for the platform's services that work on runs of bytes.
uint8_t* EmulatedDosMemory();

// Runs once on every way out, before the process ends: the emulated DOS
// memory saves its session file here.
void HostBeforeExit();
