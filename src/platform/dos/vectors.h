// The interrupt vectors the program takes for its run: Ctrl-C / Ctrl-Break
// (int 23h), so that a break ends the run with exit code 255 after writing
// out what the run wrote, and the critical error (int 24h), answered Fail.
// DOS restores the owners' vectors from the PSP when the program ends.
#pragma once

// At start: keeps the owners' vectors and installs the program's handlers.
void TakeVectors();
