// The pause: a prompt on the console, then one line of standard input.
#include "channels/messages.h"
#include "channels/std_out.h"
#include "interp/command_file.h"
#include "interp/commands.h"
#include "platform/dos_services.h"

void CmdPause(TextView) {
    // What the run wrote so far shows before the prompt, not after the answer.
    StdOutFlush();
    Text<20> prompt(MessagePrefix);
    prompt.Append(PoundChar);
    prompt.Append(" ? ");
    ConWriteOwn(prompt);
    ReadPauseLine();
}
