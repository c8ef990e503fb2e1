// Output commands: not built yet, so each answers Bad option.
#include "interp/commands.h"
#include "interp/program.h"

void CmdSetLine(TextView) { BadOption('P'); }
void CmdAtSetLine(TextView) { BadOption('Q'); }
void CmdPrefixLine(TextView) { BadOption('R'); }
void CmdEnvWriteReport(TextView) { BadOption('E'); }
void CmdEnvWrite(TextView) { BadOption('V'); }
void CmdText(TextView) { BadOption('\''); }
void CmdSpaces(TextView) { BadOption('*'); }
void CmdPause(TextView) { BadOption(PoundChar); }
void CmdRun(TextView) { BadOption('!'); }
