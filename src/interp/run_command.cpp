// Running a variable's text as a command line: the command interpreter named
// by COMSPEC runs it with " /C ", as a child of the program.
#include "base/settings.h"
#include "channels/messages.h"
#include "channels/run_error.h"
#include "channels/std_out.h"
#include "envblock/env_access.h"
#include "envblock/own_var.h"
#include "interp/commands.h"
#include "platform/dos_services.h"

void CmdRun(TextView arg) {
    AncestorLevel level = AncestorLevelOf(Settings.EnvLevel, "CmdRun");
    Text<255> line;
    EnvStatus status = EnvAccess(level, false, arg, line, Settings.EnvUpper);
    if (status != EnvOk) {
        Text<255> text("\t");
        AppendEnvStatus(text, status);
        text.Append(", OK=FALSE");
        ConLine(text);
        Text<40> failed("Environment read failed");
        failed.Append(LineEnd());
        StdOutWrite(failed);
        Halt(ExitCode::EnvReadFailed);
    }
    // A cut line or path would run another command than the one given: both
    // are refused, as a name that does not fit a word is.
    Text<255> comspec;
    bool whole = OwnEnvVar("COMSPEC", comspec);
    if (!whole || comspec.Size() > Limits().ProgramPath) {
        ConQuoted("", comspec, " COMSPEC path too long");
        Halt(ExitCode::NameTooLong);
    }
    Text<255> tail(" /C ");
    if (line.Size() > Limits().CommandTail - tail.Size()) {
        ConQuoted("", arg, " Command line too long");
        Halt(ExitCode::NameTooLong);
    }
    tail.Append(line);
    // A failure names the program that was to run, or says that none was.
    TextView path = comspec.Empty() ? DefaultInterpreter() : comspec.View();
    if (path.Empty()) {
        ConMessage("cannot run: COMSPEC is not set");
        Halt(ExitCode::RunFailed);
    }
    // What the program wrote so far comes before what the child writes, and
    // a failure to write it stops the run before the child runs.
    StdOutFlush();
    SwapVectors();
    uint16_t error = RunProgram(path, tail);
    SwapVectors();
    // The child's own exit code is not examined, but a program that could
    // not be started at all is a failure, never a success.
    if (error != 0) {
        ConQuoted("cannot run ", path, DosErrorText(error));
        Halt(ExitCode::RunFailed);
    }
}
