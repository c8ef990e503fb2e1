// The run's settings: set by the settings commands, read by the output forms,
// the date-time reader, the summer-time rule and the environment commands.
// One instance, initialised to the values a run starts with.
#pragma once

#include <cstdint>

#include "base/text.h"

struct SettingsRecord {
    uint16_t Base = 10;          // 10, 16 or 36, nothing else is ever stored
    uint16_t RandomRange = 0;    // 0: random output off
    int16_t EnvLevel = 8;        // ancestor level of the environment commands
    Text<1> SepDateTime{"T"};
    Text<1> SepDate{"-"};
    Text<1> SepTime{":"};
    uint16_t FormFlags = 0;
    uint8_t CopyFrom = 1;        // first character of the output kept
    uint8_t CopyLen = 255;       // most characters kept
    bool Trace = false;
    bool SummerVariant = false;
    Text<10> ZoneNames;
    // Changed by no command.
    bool EnvUpper = true;
};

extern SettingsRecord Settings;
