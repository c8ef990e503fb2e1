// Moment source commands: the moment from the real-time clock, a file's stamp,
// a text or a variable, and the zone shift with summer time.
#include "interp/commands.h"
#include "interp/program.h"
#include "moment/file_stamp.h"
#include "moment/rtc.h"

void CmdZone(TextView) { BadOption('U'); }
void CmdRtc(TextView) { ReadRTC(); }
void CmdFileStamp(TextView arg) { FileStamp(arg); }
void CmdReadText(TextView) { BadOption('T'); }
void CmdReadVar(TextView) { BadOption('C'); }
