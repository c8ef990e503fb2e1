// The interrupt vector the program takes for its run: Ctrl-C / Ctrl-Break
// (int 23h), so that a break ends the run with exit code 255. DOS restores
// the owner's vector from the PSP when the program ends.
#pragma once

// At start: keeps the owner's vector and installs the program's handler.
void TakeBreakVector();
