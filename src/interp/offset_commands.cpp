// Offset commands: not built yet, so each answers Bad option.
#include "interp/commands.h"
#include "interp/program.h"

void CmdDays(TextView) { BadOption('D'); }
void CmdWeeks(TextView) { BadOption('W'); }
void CmdHours(TextView) { BadOption('H'); }
void CmdMinutes(TextView) { BadOption('M'); }
void CmdSeconds(TextView) { BadOption('S'); }
void CmdMonthsClamped(TextView) { BadOption('N'); }
void CmdMonths(TextView) { BadOption('~'); }
void CmdYearsClamped(TextView) { BadOption('Y'); }
void CmdYears(TextView) { BadOption('_'); }
void CmdTruncate(TextView) { BadOption('Z'); }
void CmdSave(TextView) { BadOption(']'); }
void CmdRestore(TextView) { BadOption('['); }
void CmdDifference(TextView) { BadOption('-'); }
void CmdEaster(TextView) { BadOption(EasterChar); }
