// Output commands: the formatted moment, or free text, onto standard output or
// into an ancestor's environment. Each builds its whole text before writing
// any of it, so that a stop in FormatMoment leaves nothing half written.
#include "interp/output_commands.h"

#include "base/settings.h"
#include "channels/std_out.h"
#include "envblock/env_access.h"
#include "envblock/own_var.h"
#include "interp/arguments.h"
#include "interp/commands.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"
#include "platform/dos_services.h"
#include "text/format.h"

bool QuoteOpen = false;

namespace {

// What fits of v after the first n characters of line, below cap. The pieces
// of a line are a few characters each: copied one by one, they cost less than
// a call to a copy.
inline void PutPiece(char* line, uint8_t& n, uint8_t cap, TextView v) {
    for (uint8_t i = 0; i < v.size && n < cap; ++i) line[n++] = v.data[i];
}

// The working moment in the run's form.
FormatText MomentText() { return FormatMoment(WorkMoment, Settings, SummerOn); }

void WriteAssignment(TextView set, TextView name) {
    // Cut to 255 characters as a stored text would be, with the moment
    // formatted straight into the line: after 255 there is room for it whole.
    constexpr uint8_t Cap = 255;
    char line[Cap + FormatRoom];
    uint8_t n = 0;
    PutPiece(line, n, Cap, set);
    PutPiece(line, n, Cap, name);
    if (n < Cap) line[n++] = '=';
    unsigned withMoment = n + FormatMomentAt(line + n, WorkMoment, Settings, SummerOn);
    n = static_cast<uint8_t>(withMoment < Cap ? withMoment : Cap);
    PutPiece(line, n, Cap, LineEnd());
    StdOutWrite(TextView(line, n));
}

void WriteToEnvironment(TextView name, bool alwaysReport) {
    FormatText moment = MomentText();
    AncestorLevel level = AncestorLevelOf(Settings.EnvLevel, "CmdEnvWrite");
    Text<255> value(moment);
    // A write into the environment acts outside the program: the output
    // before it is written out first, so that a failure to write it stops
    // the run before the environment changes.
    StdOutFlush();
    EnvStatus status = EnvAccess(level, true, name, value, Settings.EnvUpper);
    if (alwaysReport || status != EnvOk) ReportEnvStatus(status, name, moment);
}

}  // namespace

void CmdSetLine(TextView arg) { WriteAssignment("SET ", arg); }

void CmdAtSetLine(TextView arg) { WriteAssignment("@SET ", arg); }

void CmdPrefixLine(TextView arg) {
    Text<255> own;
    OwnEnvVar(arg, own);
    Text<255> line(own.View().First(80));
    // "£" stands for "=" in a prefix, which a SET command could not store.
    for (uint8_t i = 0; i < line.Size(); ++i) {
        if (line[i] == PoundChar) {
            line.Set(i, '=');
            break;
        }
    }
    line.Append(MomentText());
    if (QuoteOpen) line.Append('"');
    QuoteOpen = false;
    line.Append(LineEnd());
    StdOutWrite(line);
}

void CmdEnvWriteReport(TextView arg) { WriteToEnvironment(arg, true); }

void CmdEnvWrite(TextView arg) { WriteToEnvironment(arg, false); }

void CmdText(TextView arg) { StdOutWrite(arg); }

void CmdSpaces(TextView arg) {
    if (arg == TextView("*")) {
        StdOutWrite("\"");
        QuoteOpen = !QuoteOpen;
        return;
    }
    int32_t count = arg.Empty() ? 1 : NumArg(arg);
    constexpr TextView Blanks{"                                "};
    while (count > 0) {
        uint8_t n = count < Blanks.size ? static_cast<uint8_t>(count) : Blanks.size;
        StdOutWrite(Blanks.First(n));
        count -= n;
    }
}
