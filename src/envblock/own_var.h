// A variable of the program's own environment, as DOS's own lookup finds it.
#pragma once

#include "base/text.h"

// The value of the program's own environment variable whose name equals the
// given name cut to 31 characters and upper-cased (a to z); empty when absent.
// The block is the one PSP:2Ch names, searched entry by entry from its start
// to its empty entry, within the size its arena header gives it (a block
// without a valid header is read to the end of its segment at most); the
// first entry of that name counts. Returns false when the value is longer
// than a text holds, and so was cut: a cut path would name another program.
bool OwnEnvVar(TextView name, Text<255>& value);
