// The emulated DOS memory, as the POSIX and Windows platforms see it.
#pragma once

#include <cstdint>

#include "platform/emulated/session_file.h"

// The bytes HostOwnEnvironment may write: a whole block and a zero byte.
constexpr uint32_t OwnEnvironmentBytes = MaxSessionCapacity + 2;

// The entries of the program's own (level 0) environment block as it stands,
// the environment of a program that the host runs: each entry and its zero
// byte, then one more zero byte, into `out` (OwnEnvironmentBytes hold them
// all). Returns the number of entries.
uint32_t HostOwnEnvironment(char* out, uint32_t size);

// For a child that the OS starts with the process's own environment: each
// change the top-level block holds against the process environment (the
// session's earlier runs' and this run's, as they stand), in the order they
// apply. `text` is the entry NAME=value when `set`, else the name removed.
void HostTopChanges(void (*each)(const char* text, uint16_t size, bool set, void* context), void* context);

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
