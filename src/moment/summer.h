// Whether summer time is on: the result of the last summer-time test of the
// run, 0 until one is made. The textual output form picks its zone name by it.
#pragma once

#include <cstdint>

// 0 or 1; one instance for the run.
extern uint8_t SummerOn;
