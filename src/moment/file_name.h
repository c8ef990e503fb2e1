// Where a file's name came from, for OpenFile: the command-line word that
// runs, while it runs.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/dos_services.h"

// The parameter that runs now and its bytes; Param is 0 while the words of
// a command file run.
struct RunningWordRecord {
    uint32_t Param = 0;
    TextView Word;
};
extern RunningWordRecord RunningWord;

// The name with its origin: the running parameter and the name's place in
// it when the name's bytes lie in that parameter's, else parameter 0.
FileName FileNameOf(TextView name);
