// Reading and writing one variable in an ancestor's environment block.
#pragma once

#include <cstdint>

#include "base/text.h"

// Reads the variable at EnvLevel. A failing read writes its status line on the
// console and gives the value EnvAccess left ("$0" for a block owned by
// another process, else empty); the run goes on.
// Stops: 201 for a negative EnvLevel.
void GetEnvVar(TextView name, Text<255>& value);
