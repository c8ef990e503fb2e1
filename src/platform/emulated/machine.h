// What the files of the emulated DOS memory share among themselves (not the
// backends, which see dosmem.h): the memory (dos_memory.cpp), the session's
// life through the run (session_life.cpp) and what the run tells the user
// about them (advice.cpp).
#pragma once

#include <cstdint>

#include "platform/emulated/dos_layout.h"
#include "platform/emulated/os.h"
#include "platform/emulated/session_file.h"

// --- The memory (dos_memory.cpp) ---------------------------------------------

// The conventional memory, the two processes laid out in it, and the DOS
// version the run reports.
extern uint8_t MachineMemory[DosMemoryBytes];
extern TwoProcesses MachineProcs;
extern DosVersion MachineVersion;

// The capacity of the block at `segment`, from its arena header.
uint32_t CapacityOf(uint16_t block);
// The entries of the block at `segment`, read up to its empty entry or its
// capacity, whichever comes first, as the program reads them: where they
// lie, when each ends with its zero byte inside a block below the top of
// the memory (every block that a run leaves as it found it, or changed
// through the program's own services), so that a run that compares a block
// with what it was copies none of it. False otherwise, and ReadEntries
// gathers them (a block that wraps past the 1 MiB end, or whose last entry
// runs to its end, as a DOS program may leave one).
bool EntriesInPlace(uint16_t segment, uint32_t capacity, EntryView& out);
void ReadEntries(uint16_t segment, uint32_t capacity, EntryList& out);

// --- The session's life (session_life.cpp) -----------------------------------

// Builds the memory at its first use: the session file is read, or refused,
// when the run first reaches an environment.
void EnsureBuilt();

// --- What the user is told (advice.cpp) ----------------------------------------

// The process environment passes the block: its variables that do not fit
// read as unset. Said once, at the start.
// The process variables that the emulated block cannot hold: they read as
// unset in the program, and a ! child still gets them.
struct DroppedVariables {
    uint32_t Count = 0;
    Bytes<255> First;
};
void SayVariablesDropped(const DroppedVariables& dropped);
// The session file named `named` cannot be used; the run ends with
// ExitCode::SessionFile. `why` is the system's reason, where there is one.
[[noreturn]] void SayRefused(SessionOpen result, const char* named, const LongText& why);
[[noreturn]] void SayDamaged(const char* named, const SessionError& error);
// The save failed: said, and the process ends at once, its output written.
[[noreturn]] void SaySaveFailed(const char* named, const LongText& why);
// Without a session file the top-level block ends with the run: the names
// its changes touched, said with the two ways that keep a value.
void SayNotKept(const ChangeList& changes);
