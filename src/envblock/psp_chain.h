// The chain of parent PSPs, from the program's own PSP (level 0) upwards.
#pragma once

#include <cstdint>

uint16_t ParentOf(uint16_t psp);  // the PSP's parent link
uint16_t EnvSegOf(uint16_t psp);  // the PSP's environment segment, or 0

// The PSP reached by following n parent links from the program's own PSP;
// n = 0 is the program itself. A PSP that names itself (the top-level
// interpreter) ends the walk, as further links would stay at it; a link of 0
// ends it too, with 0: there is no process at segment 0 to go on from.
uint16_t NthParent(uint16_t n);
