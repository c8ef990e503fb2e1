// Reading and writing one variable in an ancestor's environment block, in
// place: the block is found afresh by FindEnvBlock on every call, scanned once,
// and never copied. Its entries are NAME=value, each ended by a zero byte, and
// an empty entry (a second zero byte) ends the block.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "envblock/find_env_block.h"

enum EnvStatus : uint8_t {
    EnvOk = 0,         // done; also a read of a variable that is not there
    EnvNoSegment = 1,  // the chain of parent links gave no PSP
    EnvNotOwned = 2,   // the block belongs to another process; a read gives "$0"
    EnvNoEnd = 3,      // no terminating empty entry within the block's size
    EnvFull = 4,       // write only: the new entry does not fit
};

// Reads (write = false) the variable into value, or writes value as the
// variable: an empty value removes it, a variable that exists is removed and
// appended anew at the end. With envUpper (the setting EnvUpper), the name is
// upper-cased (a to z) first; names in the block are compared as they are
// stored.
// Outcomes: EnvOk; EnvNoSegment, EnvNoEnd and EnvFull leave value untouched;
// EnvNotOwned sets it to "$0" on a read. A failure changes nothing.
// Stops: those of FindEnvBlock.
EnvStatus EnvAccess(AncestorLevel level, bool write, TextView name, Text<255>& value, bool envUpper);

// Reads the variable at EnvLevel, with the settings' EnvUpper: the reading
// form of the commands. A failing read writes its status line on the console
// and gives the value EnvAccess left ("$0" for a block owned by another
// process, else empty); the run goes on.
// Stops: 201 for a negative EnvLevel.
void GetEnvVar(TextView name, Text<255>& value);

// "Environ Status = " and the status in decimal.
void AppendEnvStatus(Text<255>& text, EnvStatus status);

// The status line of an environment access on the console:
// " TEMPORAX: Environ Status = N OK=TRUE|FALSE name=value".
void ReportEnvStatus(EnvStatus status, TextView name, TextView value);
