// Moment source commands: the moment from the real-time clock, a file's stamp,
// a text or a variable, and the zone shift with summer time.
#include "base/settings.h"
#include "base/checked.h"
#include "envblock/env_access.h"
#include "interp/arguments.h"
#include "interp/commands.h"
#include "moment/file_stamp.h"
#include "moment/moment.h"
#include "moment/rtc.h"
#include "moment/summer_rule.h"
#include "text/getdt.h"

void CmdZone(TextView arg) {
    SummerOn = SummerRule(WorkMoment, Settings, CheckedMul(NumArg(arg), SecondsPerHour, "CmdZone"));
}

void CmdRtc(TextView) { ReadRTC(WorkMoment); }

void CmdFileStamp(TextView arg) { FileStamp(WorkMoment, arg); }

void CmdReadText(TextView arg) { GetDT(arg, WorkMoment, Settings); }

void CmdReadVar(TextView arg) {
    Text<255> value;
    GetEnvVar(arg, value);
    GetDT(value, WorkMoment, Settings);
}
