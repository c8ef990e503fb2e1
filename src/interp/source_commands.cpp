// Moment source commands: not built yet, so each answers Bad option.
#include "interp/commands.h"
#include "interp/program.h"

void CmdZone(TextView) { BadOption('U'); }
void CmdRtc(TextView) { BadOption('^'); }
void CmdFileStamp(TextView) { BadOption('O'); }
void CmdReadText(TextView) { BadOption('T'); }
void CmdReadVar(TextView) { BadOption('C'); }
