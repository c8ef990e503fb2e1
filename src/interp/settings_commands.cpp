// Settings commands: not built yet, so each answers Bad option.
#include "interp/commands.h"
#include "interp/program.h"

void CmdBase10(TextView) { BadOption('#'); }
void CmdBase16(TextView) { BadOption('$'); }
void CmdZoneNames(TextView) { BadOption('&'); }
void CmdRandomRange(TextView) { BadOption(':'); }
void CmdSummerVariant(TextView) { BadOption('A'); }
void CmdCopyFrom(TextView) { BadOption('B'); }
void CmdFormFlags(TextView) { BadOption('F'); }
void CmdEnvLevel(TextView) { BadOption('G'); }
void CmdSepDateTime(TextView) { BadOption('I'); }
void CmdSepDate(TextView) { BadOption('J'); }
void CmdSepTime(TextView) { BadOption('K'); }
void CmdCopyLen(TextView) { BadOption('L'); }
void CmdTrace(TextView) { BadOption('X'); }
