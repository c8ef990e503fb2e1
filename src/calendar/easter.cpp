// Easter Sunday by the Gregorian rule in Oudin's arrangement (1940). Every
// intermediate value stays within 0..65535 and never goes negative for the
// years 0..65535, so unsigned 16-bit arithmetic is exact.
#include "calendar/easter.h"

void EasterDate(uint16_t year, uint8_t& month, uint8_t& day) {
    uint16_t g = year % 19;                  // golden number - 1
    uint16_t c = year / 100;                 // [0, 655]
    uint16_t h = static_cast<uint16_t>((c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30);
    uint16_t i = (h == 29 || (h == 28 && g > 10)) ? static_cast<uint16_t>(h - 1) : h;
    // year mod 7 stands in for year: the same remainder, a smaller sum.
    uint16_t j = static_cast<uint16_t>((year % 7 + year / 4 + i + 2 + c / 4 - c) % 7);
    uint16_t e = static_cast<uint16_t>(i + 28 - j);  // days after 0 March, [22, 56]
    if (e <= 31) {
        month = 3;
        day = static_cast<uint8_t>(e);
    } else {
        month = 4;
        day = static_cast<uint8_t>(e - 31);
    }
}
