// Easter Sunday of a Gregorian year.
#pragma once

#include <cstdint>

// Easter Sunday of a Gregorian year: month 3 or 4 and the day.
void EasterDate(uint16_t year, uint8_t& month, uint8_t& day);
