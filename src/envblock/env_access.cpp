// Environment blocks are not reachable yet: every variable reads as empty.
#include "envblock/env_access.h"

void GetEnvVar(TextView, Text<255>& value) { value.Clear(); }
