// Settings commands: each changes one field of Settings and nothing else. A
// number outside the field's range stops the run with 201 before the field
// changes; a text that is no number stops it with " Bad number" (NumArg).
#include "base/settings.h"
#include "base/checked.h"
#include "channels/std_out.h"
#include "interp/arguments.h"
#include "interp/commands.h"
#include "platform/dos_services.h"

namespace {

// Odd numbers, negative ones included, switch on; even ones off.
bool IsOdd(int32_t n) { return (static_cast<uint32_t>(n) & 1u) != 0; }

}  // namespace

void CmdBase10(TextView) { Settings.Base = 10; }

void CmdBase16(TextView arg) { Settings.Base = arg == TextView("$") ? 36 : 16; }

void CmdZoneNames(TextView arg) { Settings.ZoneNames.Assign(arg.First(Settings.ZoneNames.Capacity)); }

void CmdRandomRange(TextView arg) {
    // ":" and "::" ask what the range is for, and are answered as such.
    if (arg.Empty() || arg[0] == ':') {
        StdOutWrite("??");
        StdOutWrite(LineEnd());
        return;
    }
    Settings.RandomRange = CheckedRange<uint16_t>(NumArg(arg), "RandomRange");
}

void CmdSummerVariant(TextView arg) { Settings.SummerVariant = IsOdd(NumArg(arg)); }

void CmdCopyFrom(TextView arg) { Settings.CopyFrom = CheckedRange<uint8_t>(NumArg(arg), "CopyFrom"); }

void CmdFormFlags(TextView arg) { Settings.FormFlags = CheckedRange<uint16_t>(NumArg(arg), "FormFlags"); }

void CmdEnvLevel(TextView arg) { Settings.EnvLevel = CheckedRange<int16_t>(NumArg(arg), "EnvLevel"); }

void CmdSepDateTime(TextView arg) { SepArg(arg, Settings.SepDateTime); }

void CmdSepDate(TextView arg) { SepArg(arg, Settings.SepDate); }

void CmdSepTime(TextView arg) { SepArg(arg, Settings.SepTime); }

void CmdCopyLen(TextView arg) { Settings.CopyLen = CheckedRange<uint8_t>(NumArg(arg), "CopyLen"); }

void CmdTrace(TextView arg) { Settings.Trace = IsOdd(NumArg(arg)); }
