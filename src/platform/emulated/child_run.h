// Running a `!` child on the hosted builds, the rules of which are one for
// Linux and Windows: what the child inherits, how deep runs may nest, and the
// session lent to the child while it runs. The OS part, starting the process
// and waiting for it, is HostSpawn (os.h).
//
// The child inherits the program's own environment, as on DOS: the whole
// process environment (no entry cut: the 32 KiB of the emulated block bind
// what the program reads, not what a hosted child gets), with this run's
// writes and removals at level 0 applied. What the run writes at level 1 and
// above reaches the child only through the session, as on DOS, where those
// writes are in another process's block.
#pragma once

#include <cstdint>

// The runs of this program nested through ! at most, the outermost included:
// on DOS each level takes memory until DOS refuses the next with "not enough
// memory"; the hosted builds refuse the same way at this depth, so that a
// variable that runs itself cannot start processes without end.
constexpr unsigned NestingLimit = 16;
// The variable that counts the runs enclosing a child.
constexpr char NestingVariable[] = "TEMPORAX_NESTING";

// How many runs enclose this one, from the process environment: 0 for a run
// that no run of this program started (the variable absent, or not a small
// number).
unsigned EnclosingRuns(const char* value, uint32_t size);

// For HostSpawn, which builds the child's environment from the process's own
// in its native form: each change to apply to it, in order. `text` is the
// entry NAME=value (zero-ended) when `set`, else the name removed; a set
// replaces every entry of its name. The last change sets NestingVariable.
void HostChildChanges(void (*each)(const char* text, uint32_t size, bool set, void* context), void* context);
